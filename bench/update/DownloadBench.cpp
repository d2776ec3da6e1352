// The download queue against curl, both fetching from the same nginx on loopback that the figure
// starts itself: 2 000 files of 16 KiB (curl fetches them in one process from a -K list, reusing
// its connection) and one file of 256 MiB. Ours checks each file's MD5 as it arrives, as the
// check's download pass does, and the figures include it. Then the whole download pass of the
// 2 000 files inside a running client at 60 frames a second, counted in frames per file.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchTypes.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "registry/AppConst.h"
#include "registry/TaskMgr.h"
#include "runner/BenchFolder.h"
#include "runner/BenchRunner.h"
#include "support/NginxServer.h"
#include "support/ReleaseFolder.h"
#include "update/DownloadUtil.h"
#include "update/ResCheckData.h"
#include "update/ResCheckLogic.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Vela::Bench::BenchFolder;
using Vela::Bench::Seconds;
using Vela::Bench::Detail::Median;

constexpr int kQueueFiles = 2000;
constexpr std::size_t kQueueFileBytes = 16 * 1024;
constexpr std::size_t kLargeFileBytes = std::size_t{256} << 20;

// xorshift bytes: different in every file, cheap to make, not compressible.
std::string Bytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ (seed * 0xBF58476D1CE4E5B9ull);
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::copy_n(reinterpret_cast<const char*>(&state), 8, bytes.data() + at);
    }
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EmptyFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Files served by nginx from <root>/web/files/, with their MD5s.
struct ServedFiles {
    explicit ServedFiles(const fs::path& root) : root(root) {}

    void Add(const std::string& name, const std::string& bytes) {
        WriteFile(root / "web/files" / name, bytes);
        names.push_back(name);
        md5s.push_back(Vela::Testing::Md5Hex(bytes));
        sizes[(root / "out" / name).string()] = static_cast<std::int64_t>(bytes.size());
    }
    std::unique_ptr<Vela::Testing::NginxServer> Serve() const {
        auto server = std::make_unique<Vela::Testing::NginxServer>(root / "web", root / "nginx");
        if (!server->Started()) throw std::runtime_error("nginx did not start: " + server->Failure());
        return server;
    }

    fs::path root;
    std::vector<std::string> names, md5s;
    std::unordered_map<std::string, std::int64_t> sizes;  // by the path the queue writes
};

// Every file through the download queue into <root>/out, MD5 and size checked; waits for the last
// callback.
void QueueAll(const ServedFiles& files, const Vela::Testing::NginxServer& server) {
    Vela::DownloadUtil& queue = Vela::DownloadUtil::GetInstance();
    std::mutex lock;
    std::condition_variable finished;
    int done = 0, failed = 0;
    for (std::size_t i = 0; i < files.names.size(); ++i) {
        queue.DownloadFileAsync(server.Url("files/" + files.names[i]), (files.root / "out" / files.names[i]).string(),
                                true, files.md5s[i], [&](bool success, const std::string&) {
                                    std::lock_guard held(lock);
                                    ++done;
                                    if (!success) ++failed;
                                    finished.notify_all();
                                });
    }
    std::unique_lock held(lock);
    finished.wait(held, [&] { return done == static_cast<int>(files.names.size()); });
    if (failed > 0) throw std::runtime_error(std::to_string(failed) + " downloads failed");
}

// One curl process fetching every file from a -K list (one connection, reused).
std::string CurlCommand(const ServedFiles& files, const Vela::Testing::NginxServer& server) {
    const fs::path config = files.root / "curl.cfg";
    std::ofstream out(config);
    for (const std::string& name : files.names)
        out << "url = \"" << server.Url("files/" + name) << "\"\noutput = \"" << (files.root / "curl-out" / name).string()
            << "\"\n";
    return "curl -s -f -K '" + config.string() + "'";
}

// Ours and curl's, taken in turn; each sample starts from empty output folders.
Vela::Bench::Figure Compare(const ServedFiles& files, int samples, double target) {
    auto server = files.Serve();
    Vela::DownloadUtil::GetInstance().SetSizeLookup([&files](const std::string& path) -> std::int64_t {
        const auto found = files.sizes.find(path);
        return found == files.sizes.end() ? -1 : found->second;
    });
    const std::string curl = CurlCommand(files, *server);
    std::vector<double> ours, theirs;
    for (int i = 0; i < samples; ++i) {
        EmptyFolder(files.root / "out");
        EmptyFolder(files.root / "curl-out");
        Clock::time_point start = Clock::now();
        QueueAll(files, *server);
        ours.push_back(Seconds(start));
        start = Clock::now();
        if (std::system(curl.c_str()) != 0) throw std::runtime_error("curl failed: " + curl);
        theirs.push_back(Seconds(start));
    }
    Vela::DownloadUtil::GetInstance().SetSizeLookup(nullptr);
    return {.vela = Median(ours), .reference = Median(theirs), .unit = "s", .target = target};
}

}  // namespace

VELA_BENCH_FIGURE("update.queue_2000x16k_vs_curl") {
    BenchFolder folder("queue");
    ServedFiles files(folder.Path());
    for (int i = 0; i < kQueueFiles; ++i) files.Add("f" + std::to_string(i) + ".bin", Bytes(kQueueFileBytes, i));
    return Compare(files, 5, 1.25);
}

VELA_BENCH_FIGURE("update.one_256mib_vs_curl") {
    BenchFolder folder("large");
    ServedFiles files(folder.Path());
    files.Add("large.bin", Bytes(kLargeFileBytes, 1));
    return Compare(files, 3, 1.1);
}

namespace {

struct PassRunner : Vela::Engine::Component {
    static constexpr std::string_view kTypeName = "BenchPassRunner";
};
const bool kPassRunnerType = Vela::Bench::AddBenchTypes(
    [](Vela::Engine::TypeRegistry& registry) { registry.Add<PassRunner, Vela::Engine::Component>(); });

}  // namespace

// The resource check of a full-state sandbox whose 2 000 files all changed on the server, in an
// engine paced at 60 frames a second: frames from the check's start to the game's, per file.
VELA_BENCH_FIGURE("update.pass_frames_per_file") {
    using namespace Vela;
    BenchFolder folder("pass");
    constexpr std::string_view channel = "BENCHPASSCHANNEL";
    Testing::Release older, newer;
    older.version = "1.0.0";
    newer.version = "1.0.1";
    for (int i = 0; i < kQueueFiles; ++i) {
        const std::string path = "res/f" + std::to_string(i) + ".bin";
        older.files.push_back({path, "old"});
        newer.files.push_back({path, Bytes(kQueueFileBytes, i)});
    }
    Testing::WriteServerRelease(folder.Path() / "web", channel, newer);
    const fs::path sandbox = folder.Path() / "sandbox";
    WriteFile(sandbox / "ver.txt", older.version);
    WriteFile(sandbox / "files.txt", older.FilesTxt());
    WriteFile(sandbox / "baseFile.txt", older.BaseFileTxt());
    WriteFile(sandbox / "full.txt", "");
    Testing::NginxServer server(folder.Path() / "web", folder.Path() / "nginx");
    if (!server.Started()) throw std::runtime_error("nginx did not start: " + server.Failure());

    AppSettings settings;
    settings.webUrl = server.Url(std::string(channel) + "/");
    AppConst::UseSettings(settings);
    Engine::Application::SetSandboxPath(sandbox);
    long frames = 0;
    double wall = 0;
    bool started = false;
    {
        Engine::LogCapture quiet;  // the check logs the lists it compares
        Engine::Engine engine(std::make_unique<Engine::RealClock>());
        Engine::Application::SetTargetFrameRate(60);
        PassRunner* runner = Engine::SceneObject::Create("GameManager")->AddComponent<PassRunner>().Get();
        TaskMgr::Init(*runner);
        Scence::Launch::ResCheckData info;
        info.v_UpDataBasicResChoose = 0;  // the prompt answered before it is asked
        Scence::Launch::ResCheckLogic logic(info);
        logic.SetHooks({.callPlatformMethod = {}, .onResourceInited = [&] { started = true; }});
        bool failed = false;
        info.SetDataChangeEventCB([&](const std::string& name) { failed = failed || name == "NetError"; });
        const Clock::time_point start = Clock::now();
        logic.StartCheckRes();
        while (!started && !failed && Seconds(start) < 600) {
            engine.WaitForNextFrame();
            engine.Frame();
            ++frames;
        }
        wall = Seconds(start);
        DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(10));
        TaskMgr::gameEntry.Reset();
        if (failed) throw std::runtime_error("the check raised NetError");
    }
    Engine::Application::Reset();
    AppConst::UseSettings({});
    if (!started) throw std::runtime_error("the check did not end");
    char unit[64];
    std::snprintf(unit, sizeof unit, "frames/file, pass %.1f s", wall);
    return {.vela = double(frames) / kQueueFiles, .reference = 1, .unit = unit, .target = 2};
}
