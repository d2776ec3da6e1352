// Crash safety of the hot update, proven the hard way: `vela run` is killed with SIGKILL at moments
// spread over the package extraction, the download pass and the final rewrite, then started again
// without faults. Each time the check must converge: the sandbox ends up with the server's version
// and lists, every file with the server list's md5 and size, and no file that the journal held at
// the kill is fetched again.
//
// The moments are found by watching the sandbox with inotify: every write of the update ends with
// a rename into place (an extraction copy, a download, a journal or list write), so the n-th rename
// of a phase is a point inside it. The kill follows the rename by the time the test takes to see
// it, so the process is stopped somewhere after that point, at a moment of its own choosing. Which
// rename is chosen is random, from a seed that is printed (VELA_KILL_SEED=N repeats a run).

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "support/NginxServer.h"
#include "RunVela.h"
#include "TempFolder.h"
#include "support/ReleaseFolder.h"

extern char** environ;

namespace Vela::Testing {
namespace {

constexpr std::string_view kChannel = "KILLTESTCHANNEL";

enum class Phase { Extraction, Download, Rewrite };

const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Extraction: return "extraction";
        case Phase::Download: return "download pass";
        case Phase::Rewrite: return "final rewrite";
    }
    return "";
}

// Where to kill: after the `renames`-th rename into place within `phase` (counted from 1; 0 in
// the rewrite: after the pass's last rename, before the rewrite's first).
struct KillPoint {
    Phase phase;
    int renames;
};

// Follows the renames into place in the sandbox, as the update makes them, and says which phase
// each belongs to.
class UpdateWatch {
public:
    UpdateWatch(const std::filesystem::path& sandbox, std::set<std::string> passFiles)
        : m_passFiles(std::move(passFiles)) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) ::inotify_add_watch(m_fd, sandbox.c_str(), IN_MOVED_TO);
    }
    ~UpdateWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UpdateWatch(const UpdateWatch&) = delete;
    UpdateWatch& operator=(const UpdateWatch&) = delete;

    bool Usable() const { return m_fd >= 0; }

    // Waits for the next rename (true), or for `child` to end or `deadline` to pass (false).
    bool Next(pid_t child, std::chrono::steady_clock::time_point deadline, std::string& name) {
        for (;;) {
            if (m_at < m_buffered) {
                const auto* event = reinterpret_cast<const inotify_event*>(m_buffer + m_at);
                m_at += sizeof(inotify_event) + event->len;
                if (event->len == 0) continue;
                name = event->name;
                Count(name);
                return true;
            }
            m_at = m_buffered = 0;
            const ssize_t read = ::read(m_fd, m_buffer, sizeof m_buffer);
            if (read > 0) {
                m_buffered = static_cast<std::size_t>(read);
                continue;
            }
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
                m_childEnded = true;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd waiting{m_fd, POLLIN, 0};
            ::poll(&waiting, 1, 20);
        }
    }

    // Whether the rename just seen is `point` (the phase is known from the renames so far: the
    // extraction ends with its ver.txt, the pass with the journal write after its last file).
    bool Reached(const KillPoint& point) const {
        switch (point.phase) {
            case Phase::Extraction: return m_versions == 0 && m_extraction == point.renames;
            case Phase::Download: return m_versions == 1 && !m_passDone && m_pass == point.renames;
            case Phase::Rewrite: return m_passDone && m_rewrite == point.renames;
        }
        return false;
    }
    bool ChildEnded() const { return m_childEnded; }

private:
    void Count(const std::string& name) {
        if (m_versions == 0) {
            // The extraction writes ver.txt last.
            if (name == "ver.txt") m_versions = 1;
            else ++m_extraction;
        } else if (!m_passDone) {
            ++m_pass;
            if (m_passFiles.count(name)) ++m_passArrived;
            // The journal write after the pass's last file ends the pass.
            if (name == "baseFile.txt" && m_passArrived == static_cast<int>(m_passFiles.size())) m_passDone = true;
        } else {
            ++m_rewrite;
        }
    }

    int m_fd = -1;
    alignas(inotify_event) char m_buffer[64 * 1024];
    std::size_t m_at = 0, m_buffered = 0;
    std::set<std::string> m_passFiles;
    int m_versions = 0, m_extraction = 0, m_pass = 0, m_passArrived = 0, m_rewrite = 0;
    bool m_passDone = false;
    bool m_childEnded = false;
};

Release Version(std::string version, std::vector<ReleaseFile> files) {
    Release release;
    release.version = std::move(version);
    for (const ReleaseFile& file : files) release.baseFile.push_back(file.path);
    release.files = std::move(files);
    return release;
}

// Bytes that differ from file to file and from release to release.
std::string Content(const std::string& tag, int index, std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string>{}(tag)) + static_cast<std::uint32_t>(index);
    while (bytes.size() < size) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>('a' + (state >> 24) % 26);
    }
    return bytes;
}

// path|md5 of every line of a list text.
std::map<std::string, std::string> ListMd5s(const std::string& text) {
    std::map<std::string, std::string> md5s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('|');
        if (first == std::string::npos) continue;
        const size_t second = line.find('|', first + 1);
        md5s[line.substr(0, first)] = line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                          : second - first - 1);
    }
    return md5s;
}

// The files the server was asked for in access-log lines after `offset`.
std::multiset<std::string> Requested(const std::filesystem::path& accessLog, std::size_t offset) {
    const std::string text = ReadFile(accessLog);
    std::multiset<std::string> names;
    if (text == "<missing>" || offset >= text.size()) return names;
    std::istringstream lines(text.substr(offset));
    const std::string prefix = "GET /" + std::string(kChannel) + "/Android/assetbundles/";
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos) continue;
        const size_t start = at + prefix.size();
        names.insert(line.substr(start, line.find(' ', start) - start));
    }
    return names;
}

class KillRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Program())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps installs nginx-light)";
        std::vector<ReleaseFile> old, next;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = "res" + std::to_string(i) + ".corvel3d";
            const std::size_t size = 2048 + static_cast<std::size_t>(i) * 211;
            old.push_back({path, Content("old", i, size)});
            // Every third file stays as it was; the rest change, and a few are new.
            next.push_back({path, i % 3 == 0 ? old.back().content : Content("new", i, size + 7)});
        }
        for (int i = 0; i < kNewFiles; ++i)
            next.push_back({"added" + std::to_string(i) + ".corvel3d", Content("added", i, 3000)});
        older = Version("1.0.0", old);
        newer = Version("1.0.1", next);
        for (std::size_t i = 0; i < next.size(); ++i)
            if (i >= old.size() || old[i].content != next[i].content) passFiles.insert(next[i].path);

        std::filesystem::create_directories(folder / "package");
        std::filesystem::copy(std::filesystem::path(VELA_SOURCE_DIR) / "sample/Builtin", folder / "package/resources",
                              std::filesystem::copy_options::recursive);
        WritePackageRelease(folder / "package", older);
        WriteServerRelease(folder / "web", kChannel, newer);
        server = std::make_unique<NginxServer>(folder / "web", folder / "nginx");
        ASSERT_TRUE(server->Started()) << server->Failure();
    }

    // Starts `vela run` on the sandbox for at most `frames` frames; its output goes to run.log.
    pid_t Start(int frames = 3600) const {
        const std::string program = VELA_BINARY, package = (folder / "package").string(),
                          sandbox = (folder / "sandbox").string(), url = server->Url(std::string(kChannel) + "/"),
                          log = (folder / "run.log").string();
        std::vector<std::string> words{program, "run",   "--package", package, "--sandbox",
                                       sandbox, "--url", url,         "--yes", "--frames",
                                       std::to_string(frames)};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    static void End(pid_t pid, int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    // One round: a fresh sandbox, a run killed at `point`, a run without faults until the check has
    // converged; then the checks.
    void Round(const KillPoint& point) {
        const std::filesystem::path sandbox = folder / "sandbox";
        std::filesystem::remove_all(sandbox);
        std::filesystem::create_directories(sandbox);
        std::filesystem::remove(folder / "run.log");
        const auto limit = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(40); };

        {
            UpdateWatch watch(sandbox, passFiles);
            ASSERT_TRUE(watch.Usable()) << "inotify is not available";
            const pid_t pid = Start();
            ASSERT_GT(pid, 0);
            std::string name;
            bool reached = false;
            const auto deadline = limit();
            while (!reached && watch.Next(pid, deadline, name)) reached = watch.Reached(point);
            if (!watch.ChildEnded()) End(pid, SIGKILL);
            ASSERT_TRUE(reached) << "the run did not get to the point; its output:\n" << ReadFile(folder / "run.log");
        }

        // What the journal held at the kill: the files it gives the server's md5 for.
        const std::map<std::string, std::string> serverMd5s = ListMd5s(newer.FilesTxt());
        std::set<std::string> held;
        for (const auto& [path, md5] : ListMd5s(ReadFile(sandbox / "baseFile.txt")))
            if (serverMd5s.count(path) && serverMd5s.at(path) == md5) held.insert(path);
        const std::size_t logOffset = ReadFile(accessLog) == "<missing>" ? 0 : ReadFile(accessLog).size();

        if (ReadFile(sandbox / "ver.txt") == newer.version) {
            // The kill came only after the rewrite's last write (the test was slow to see the
            // rename): the restart has nothing to write, so it runs a second and ends by itself.
            std::cout << "KillRunTest: the run had finished before the kill; restarting all the same" << std::endl;
            const pid_t pid = Start(60);
            ASSERT_GT(pid, 0);
            int status = 0;
            ::waitpid(pid, &status, 0);
        } else {
            UpdateWatch watch(sandbox, {});
            const pid_t pid = Start();
            ASSERT_GT(pid, 0);
            std::string name;
            bool converged = false;
            const auto deadline = limit();
            while (!converged && watch.Next(pid, deadline, name))
                converged = name == "ver.txt" && ReadFile(sandbox / "ver.txt") == newer.version;
            if (!watch.ChildEnded()) End(pid, SIGTERM);
            ASSERT_TRUE(converged) << "the check did not converge; the output of both runs:\n"
                                   << ReadFile(folder / "run.log");
        }

        EXPECT_EQ(ReadFile(sandbox / "files.txt"), newer.FilesTxt());
        EXPECT_EQ(ReadFile(sandbox / "baseFile.txt"), newer.BaseFileTxt());
        for (const ReleaseFile& file : newer.files) {
            const std::string held = ReadFile(sandbox / file.path);
            EXPECT_EQ(held.size(), file.content.size()) << file.path;
            EXPECT_EQ(Md5Hex(held), Md5Hex(file.content)) << file.path;
        }
        for (const std::string& name : Requested(accessLog, logOffset))
            EXPECT_EQ(held.count(name), 0u) << name << " was in the journal at the kill and was fetched again";
    }

    static constexpr int kFiles = 36;
    static constexpr int kNewFiles = 6;
    TempFolder folder;
    std::unique_ptr<NginxServer> server;
    Release older, newer;
    std::set<std::string> passFiles;  // what the pass fetches: the changed and the new files
    std::filesystem::path accessLog = folder / "nginx/access.log";
};

TEST_F(KillRunTest, AKilledUpdateConvergesOnTheNextStartWithoutFetchingWhatTheJournalHeld) {
    std::uint64_t seed = std::random_device{}();
    if (const char* given = std::getenv("VELA_KILL_SEED")) seed = std::strtoull(given, nullptr, 10);
    std::cout << "KillRunTest seed " << seed << " (VELA_KILL_SEED=" << seed << " repeats it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);

    // Renames in each phase: the extraction copies baseFile.txt, the files, files.txt (ver.txt,
    // its last, ends it); the pass moves each file into place and writes the journal after it;
    // the rewrite writes baseFile.txt, files.txt (ver.txt, its last, ends it).
    const int extraction = kFiles + 2;
    const int pass = 2 * static_cast<int>(passFiles.size());
    std::vector<KillPoint> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back({Phase::Extraction, std::uniform_int_distribution<int>(1, extraction)(random)});
        points.push_back({Phase::Download, std::uniform_int_distribution<int>(1, pass - 1)(random)});
        points.push_back({Phase::Rewrite, std::uniform_int_distribution<int>(0, 2)(random)});
    }
    for (const KillPoint& point : points) {
        SCOPED_TRACE(std::string("killed in the ") + PhaseName(point.phase) + " after rename " +
                     std::to_string(point.renames) + " (seed " + std::to_string(seed) + ")");
        Round(point);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace Vela::Testing
