/*
 * Packs a sample game twice, serves the second release, runs the client as a child process against
 * it and judges the run from its log and from what the server sent. RunDemo owns the temporary
 * folder and the report; the flow object borrows both, works through its stages in order and stops
 * at the first one that leaves nothing to go on with. One client run covers two update checks,
 * told apart by the time of its logout line. A signal only sets a number, which the flow polls
 * between steps and while it waits for the client, so ordinary destructors do the cleaning up.
 */
#include "app/DemoCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/StopPoint.h"
#include "app/demo/ChildProcess.h"
#include "app/demo/DemoFolder.h"
#include "app/demo/DemoReleases.h"
#include "app/demo/DemoReport.h"
#include "app/demo/DevServerProcess.h"
#include "app/demo/RunLogFile.h"
#include "app/serve/StaticServer.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::App {
namespace {

using namespace Demo;

constexpr const char* kChannel = kDemoChannel;
// The progress bar moves for a couple of seconds on the update's extra file.
constexpr std::uint64_t kServerBytesPerSecond = 8 * 1024 * 1024;
// A guard, not a schedule: a client run that hangs ends here and the stage fails.
constexpr const char* kRunGuardSeconds = "45";

// The settings a client run must not take from the demo's environment: the demo brings its own.
const std::vector<std::string> kSettingVariables = {
    "VELA_WEB_URL",          "VELA_CHANNEL_NAME",       "VELA_FTP_PASSWORD",   "VELA_CRASH_REPORT_APP_ID",
    "VELA_MAIN_QUEUE_BUDGET_MS", "VELA_LOAD_BUDGET_MS", "VELA_WORKER_THREADS", "VELA_BUNDLE_SCRAMBLE_KEY",
    "VELA_MAIN_CODE_MODULE", "VELA_FIRST_PASS_CODE_MODULE"};

// Zero means no signal yet. The handler does nothing but store the number, since little else may
// be done inside a signal handler; RunDemo later turns the number into the exit code.
std::atomic<int> g_stopSignal{0};
extern "C" void OnDemoSignal(int signal) { g_stopSignal = signal; }

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The distribution includes both of its ends, hence the size minus one. The alphabet must not be
// empty: its size minus one would wrap round to a huge index.
std::string RandomText(std::string_view alphabet, std::size_t length) {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
    return text;
}

// The link names the running binary however it was started. Only when it cannot be read is argv[0]
// used, made absolute against the current folder.
std::filesystem::path SelfProgram(const DemoOptions& options) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(options.program) : self;
}

// A folder given by the user is returned as it is, without a look for bundles.json. Only the two
// defaults are tested, and the one under the current folder wins over the one compiled in.
std::optional<std::filesystem::path> FindSample(const DemoOptions& options) {
    std::error_code ec;
    if (options.sample) return options.sample;
    for (const std::filesystem::path& candidate : {std::filesystem::path("sample"), std::filesystem::path(VELA_SAMPLE_DIR)})
        if (std::filesystem::is_regular_file(candidate / "bundles.json", ec)) return candidate;
    return std::nullopt;
}

// What the update server sent while one client run lasted, each file with the time it went out.
struct ServedFile {
    double epoch = 0;  // seconds since 1970
    std::uint64_t bytes = 0;
};

// Collects what the server reports through its request callback until RunClient takes it. The lock
// is there because records come in while the flow's own thread is busy waiting for the client.
class ServedCounter {
public:
    // Only a GET answered with 200 counts as a download, so a missing file (404) or a HEAD request
    // leaves the figures alone. The wall clock is used because the times are later compared with
    // the epoch stamps in the client's log, which another process wrote.
    void Add(const Serve::RequestRecord& record) {
        if (record.method != "GET" || record.status != 200) return;
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::lock_guard lock(m_mutex);
        m_current.push_back({now, record.bytes});
    }
    // Hands over the list and leaves an empty one behind in a single locked step, so no record is
    // lost or counted twice between two calls.
    std::vector<ServedFile> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_current, {});
    }

private:
    std::mutex m_mutex;
    std::vector<ServedFile> m_current;
};

// The files among `served` sent before (or from) `epoch`.
Downloads Sum(const std::vector<ServedFile>& served, double epoch, bool before) {
    Downloads sum;
    // A file stamped exactly at the epoch belongs to the later part. With an epoch of 100, files
    // at 99.5 and 100 are split one and one, and the two calls with `before` true and false
    // together count every file once.
    for (const ServedFile& file : served)
        if ((file.epoch < epoch) == before) {
            ++sum.files;
            sum.bytes += file.bytes;
        }
    return sum;
}

// The outcome of a client that ended by itself, whatever its exit code. A client that could not
// start, or was cut short by a signal, yields no ClientRun at all.
struct ClientRun {
    int exitCode = -1;
    double seconds = 0;
    RunLogFile log;
    Downloads served;       // what the update server sent before `splitAt` (all of it without one)
    Downloads servedAfter;  // and after it
    bool split = false;     // whether the run reached `splitAt`
};

// The member order matters on destruction, which runs backwards: the development server goes
// first, then the update server, and only then the counter that the update server's callback
// writes to. The options, folder and report are references and must outlive the flow.
class DemoFlow {
public:
    DemoFlow(const DemoOptions& options, DemoFolder& folder, DemoReport& report)
        : m_options(options), m_folder(folder), m_report(report), m_program(SelfProgram(options).string()) {}

    void Run();

private:
    bool Stopped() const { return g_stopSignal != 0; }
    bool Pack(const std::filesystem::path& sample);
    bool StartServers();
    bool WriteSettings();
    // An empty `splitAt` means the run is not divided, and all downloads land in `served`.
    std::optional<ClientRun> RunClient(const std::string& name, const std::string& stopAt,
                                       const std::string& splitAt = {});
    void ReportFirstRun(const ClientRun& run);
    void ReportSecondCheck(const ClientRun& run);
    void ReportRunFailure(const std::string& stage, const ClientRun& run, const std::string& stopAt);

    const DemoOptions& m_options;
    DemoFolder& m_folder;
    DemoReport& m_report;
    std::string m_program;
    ServedCounter m_served;
    std::unique_ptr<Serve::StaticServer> m_server;
    DevServer m_devServer;
    std::string m_servicesKey;  // this run's signature key of the game services
};

std::filesystem::path Under(const DemoFolder& folder, const char* name) { return folder.Path() / name; }

// Creates the folders that later steps rely on: the release under v2/server that the update server
// offers, and the package under v1/package that the client starts from.
bool DemoFlow::Pack(const std::filesystem::path& sample) {
    const auto start = Clock::now();
    auto releases = PackDemoReleases(sample, m_folder.Path());
    if (!releases) {
        m_report.Add("pack", StageStatus::Failed, SecondsSince(start), releases.Error());
        return false;
    }
    m_report.Add("pack", StageStatus::Ok, SecondsSince(start),
                 "package 1.0.0.1 (split, " + std::to_string(releases->installed.baseFiles) +
                     " base files); update 1.0.0.2 (" + std::to_string(releases->update.releaseFiles) + " files, " +
                     std::to_string(releases->update.releaseBytes) + " bytes)");
    return true;
}

// Reports two stages, the update server and the game servers. False ends the demo; a build without
// the development server is only a skipped stage and still returns true.
bool DemoFlow::StartServers() {
    const auto start = Clock::now();
    Serve::ServerOptions options;
    options.root = Under(m_folder, "v2/server");
    options.bytesPerSecond = kServerBytesPerSecond;
    // The callback keeps a pointer to this flow, so the flow must stay where it is while the
    // server lives.
    options.onRequest = [this](const Serve::RequestRecord& record) { m_served.Add(record); };
    auto server = Serve::StaticServer::Start(std::move(options));
    if (!server) {
        m_report.Add("update server", StageStatus::Failed, SecondsSince(start), server.Error());
        return false;
    }
    m_server = std::move(*server);
    std::fprintf(stderr, "vela demo: update server %s\n", m_server->Url().c_str());
    m_report.Add("update server", StageStatus::Ok, SecondsSince(start),
                 m_server->Url() + " serving the 1.0.0.2 release (as `vela serve`)");

    const auto devStart = Clock::now();
    // One key for both sides: the development server gets it here, and RunClient passes the same
    // one to the client's environment, so that their signatures agree.
    m_servicesKey = RandomText("0123456789abcdef", 32);
    m_devServer = StartDevServer(m_program, Under(m_folder, "devserver.err"), m_servicesKey);
    switch (m_devServer.state) {
        case DevServer::State::Running:
            m_report.Add("game servers", StageStatus::Ok, SecondsSince(devStart),
                         "`vela devserver`: game server 127.0.0.1:" + std::to_string(m_devServer.tcpPort) +
                             ", game services http://127.0.0.1:" + std::to_string(m_devServer.httpPort) + "/");
            return true;
        case DevServer::State::Missing:
            m_report.Add("game servers", StageStatus::Skipped, SecondsSince(devStart),
                         m_devServer.detail + "; the scripts skip what needs it");
            return true;
        case DevServer::State::Failed:
            m_report.Add("game servers", StageStatus::Failed, SecondsSince(devStart), m_devServer.detail);
            return false;
    }
    // Reached only if the state holds none of the three values above; it counts as a failure.
    return false;
}

// Throw-away values of the settings' forms; the file is the user's alone all the same.
bool DemoFlow::WriteSettings() {
    // The random values are drawn from letters and digits alone, so they can be put between the
    // quotes without JSON escaping.
    const std::string text = std::string("{\n") + "  \"ChannelName\": \"" + kChannel + "\",\n" +
                             "  \"FtpPassword\": \"" + RandomText("abcdefghijklmnopqrstuvwxyz", 12) + "\",\n" +
                             "  \"CrashReportAppId\": \"" + RandomText("0123456789abcdef", 10) + "\",\n" +
                             "  \"BundleScrambleKey\": \"" +
                             RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 15) + "\"\n}\n";
    const std::filesystem::path file = Under(m_folder, "settings.json");
    // The temporary file takes the mode the umask leaves: the user's alone from the start.
    const mode_t previous = ::umask(077);
    // The result is kept instead of returned at once, because the umask belongs to the whole
    // process and has to be put back whether or not the write succeeded.
    Engine::Status written = Engine::WriteFileAtomic(file, text);
    ::umask(previous);
    if (!written) m_report.Add("settings", StageStatus::Failed, 0, written.Error());
    // Success adds no stage of its own to the report; only a failed write shows up there.
    return written.Ok();
}

// Needs StartServers and WriteSettings to have run, as it uses the server's URL and the settings
// file. Nothing comes back in two cases: the process could not start, which is reported here, or a
// signal came, which RunDemo reports. A non-zero exit code is still a result, left to the caller
// to judge.
std::optional<ClientRun> DemoFlow::RunClient(const std::string& name, const std::string& stopAt,
                                             const std::string& splitAt) {
    const std::filesystem::path folder = m_folder.Path();
    ChildOptions child;
    child.arguments = {m_program, "run", "--package", (folder / "v1/package").string(), "--sandbox",
                                     (folder / "sandbox").string(), "--settings", (folder / "settings.json").string(),
                                     "--url", m_server->Url() + kChannel + "/", "--yes", "--quiet", "--log-file",
                                     (folder / (name + ".log")).string(), "--stop-at", stopAt, "--seconds",
                                     kRunGuardSeconds};
    // The files are named after the run: "client" gives client.log, client.err and, when stdout is
    // redirected, client.out.
    child.stderrFile = folder / (name + ".err");
    if (m_options.screenshot)
        child.arguments.insert(child.arguments.end(), {"--screenshot", std::filesystem::absolute(*m_options.screenshot).string()});
    child.unsetEnvironment = kSettingVariables;
    // The resource check's progress shows on a terminal; a reader of --json gets only the result.
    if (m_options.json || !::isatty(1)) child.stdoutFile = folder / (name + ".out");
    // Only a running development server has ports to pass on. When it is missing, the client
    // starts without these three variables.
    if (m_devServer.state == DevServer::State::Running) {
        child.environment.emplace_back("VELA_GAME_SERVER", "127.0.0.1:" + std::to_string(m_devServer.tcpPort));
        child.environment.emplace_back("VELA_GAME_SERVICES_URL",
                                       "http://127.0.0.1:" + std::to_string(m_devServer.httpPort) + "/");
        child.environment.emplace_back("VELA_GAME_SERVICES_KEY", m_servicesKey);
    }
    const auto start = Clock::now();
    m_served.Take();  // what the server sent from here on is this run's
    auto process = ChildProcess::Start(child);
    if (!process) {
        m_report.Add(name, StageStatus::Failed, 0, process.Error());
        return std::nullopt;
    }
    // Polled every 10 ms, so that a signal is noticed soon after it arrives. Poll comes first in
    // the condition: a client that has already ended gives its exit code even if a signal came at
    // the same moment.
    std::optional<int> exitCode;
    while (!(exitCode = (*process)->Poll()) && !Stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!exitCode) return std::nullopt;  // stopped by a signal: the process goes with its object
    // Ends the line on which the client's progress was drawn, so later output starts on a fresh
    // one.
    if (!m_options.json && ::isatty(1)) std::fputs("\n", stdout);
    // The log is read only now that the process has ended, so nothing is still being added to it.
    ClientRun run{*exitCode, SecondsSince(start), RunLogFile::Read(folder / (name + ".log")), {}, {}, false};
    // The downloads before and after `splitAt` (the logout: the second check runs in the same
    // client) are told apart by the time stamp of the line that reported it.
    const std::vector<ServedFile> served = m_served.Take();
    const LogLine* split = splitAt.empty() ? nullptr : run.log.PointLine(splitAt);
    // Without a split line the epoch is infinite: each file counts as sent before it, and
    // `servedAfter` stays at zero.
    const double epoch = split ? split->epoch : std::numeric_limits<double>::infinity();
    run.served = Sum(served, epoch, true);
    run.servedAfter = Sum(served, epoch, false);
    run.split = split != nullptr;
    return run;
}

// Takes the place of the stage list when the client exits with an error. The problem lines are
// escaped because they are text from another process's log, bound for the user's terminal.
void DemoFlow::ReportRunFailure(const std::string& stage, const ClientRun& run, const std::string& stopAt) {
    std::string detail = "`vela run` ended with exit code " + std::to_string(run.exitCode) + " before " + stopAt;
    for (const std::string& problem : run.log.LastProblems(5)) detail += "\n      " + Engine::EscapeForLog(problem, 300);
    m_report.Add(stage, StageStatus::Failed, run.seconds, detail);
}

// The first run's stages, read off its log: each point the client reported, in flow order.
void DemoFlow::ReportFirstRun(const ClientRun& run) {
    struct Step {
        const char* stage;
        const char* point;  // a flow point, or with `prefix` the first line starting with it
        const char* prefix;
        const char* detail;
    };
    // The rows must stay in the order in which the client reaches them, since each stage's time is
    // the gap to the row before. A row has either a point or a prefix, and a null detail means the
    // text is worked out in the loop or left empty.
    const Step steps[] = {
        {"extraction", "extracted", nullptr, "the package's files copied into the empty sandbox"},
        {"version check", nullptr, "StartCompareSandBoxVarAndServersVar",
         "the server's ver.txt (1.0.0.2) compared with the sandbox's (1.0.0.1)"},
        {"base pass", "download", nullptr, "the base subset's file lists compared; the changed files planned"},
        {"download", "downloaded", nullptr, nullptr},
        {"game start", "game-start", nullptr, "the update done, the game services started"},
        {"lua", "lua-start", nullptr, "Client.lua's Start ran"},
        {"sdk login", "sdk-login", nullptr, "the store SDK initialised and logged in"},
        {"login check", "login", nullptr, "GameManager.LoginServerCheck answered"},
        {"game server", "connected", nullptr, "connected; login, heartbeat and chat messages exchanged"},
        {"first window", "first-window", nullptr, "the login window up, the update window closed"},
        {"logout", "logout", nullptr, nullptr},
    };
    // The latest time seen so far. With one step at 1.2 s and the next at 1.5 s, the second took
    // 0.3 s. A step logged earlier than its predecessor shows 0 instead of a negative time, and
    // does not move this mark back.
    double previous = 0;
    for (const Step& step : steps) {
        std::optional<double> at;
        if (step.point) at = run.log.PointTime(step.point);
        else if (const LogLine* line = run.log.FirstStartingWith(step.prefix)) at = line->seconds;
        // Only flow points can be skipped with a reason; a missing prefix line goes straight to
        // the failure below. A skipped step leaves `previous` alone, so the next stage's time also
        // covers the gap.
        if (!at && step.point) {
            if (std::optional<std::string> why = run.log.SkipReason(step.point)) {
                m_report.Add(step.stage, StageStatus::Skipped, 0, Engine::EscapeForLog(*why, 300));
                continue;
            }
        }
        // A missing step does not end the loop: the later ones are still reported, which shows how
        // far the client got.
        if (!at) {
            m_report.Add(step.stage, StageStatus::Failed, 0, "the client never reported it");
            continue;
        }
        // A null detail has to become an empty text here, as a std::string must not be built from
        // a null pointer.
        std::string detail = step.detail ? step.detail : "";
        if (std::string_view(step.stage) == "download")
            detail = std::to_string(run.served.files) + " files, " + std::to_string(run.served.bytes) +
                     " bytes from the update server";
        // A skip reason for "back-login" means the client got to the logout without returning to
        // the update scene, and the detail then says so.
        if (std::string_view(step.stage) == "logout") {
            if (std::optional<std::string> why = run.log.SkipReason("back-login"))
                detail = "reached; " + Engine::EscapeForLog(*why, 200) + ", so the second check is a fresh start";
            else
                detail = "GameManager.BackLoginView: back to the update scene";
        }
        m_report.Add(step.stage, StageStatus::Ok, std::max(0.0, *at - previous), detail);
        previous = std::max(previous, *at);
    }
    // Catches a client that finished while still running the old scripts. It adds a stage only on
    // failure, and a log without such a line is not judged here.
    if (const LogLine* title = run.log.FirstStartingWith("Client.Start: "); title &&
        title->text.find(kUpdateVersion) == std::string::npos)
        m_report.Add("updated script", StageStatus::Failed, 0,
                     "the scripts that ran are not the update's: " + Engine::EscapeForLog(title->text, 200));
    // Only the downloads before the logout belong to the first check; ReportSecondCheck takes the
    // rest.
    m_report.firstCheck = run.served;
    m_report.messagesSent = run.log.Figure("messages-sent");
    m_report.messagesReceived = run.log.Figure("messages-received");
    m_report.roundTripMs = run.log.Figure("round-trip-ms");
}

// After the logout the same client checks again: versions equal, so only the version file comes,
// and a fresh Lua state runs Client.lua again up to the second game start.
void DemoFlow::ReportSecondCheck(const ClientRun& run) {
    m_report.secondCheck = run.servedAfter;
    // The fallback text cannot equal a version, so an unreadable file fails the check below and is
    // shown in its message. The comparison is exact: even a trailing newline in the file would
    // count as a difference.
    const std::string version = Engine::ReadFile(m_folder.Path() / "sandbox/ver.txt", 4096).ValueOr("<unreadable>");
    // Two starts are expected, one before the logout and one after it. A client that never
    // restarted its scripts leaves this at 1.
    std::size_t luaStarts = 0;
    for (const LogLine& line : run.log.Lines())
        if (line.text == "flow point: lua-start") ++luaStarts;
    const LogLine* logout = run.log.PointLine("logout");
    // From the logout to the end of the run: a logout at 14 s in a run of 20 s gives 6 s. Without
    // a logout line it is 0.
    const double since = logout ? run.seconds - logout->seconds : 0;
    if (version != kUpdateVersion || run.servedAfter.files > 1 || luaStarts < 2)
        m_report.Add("second check", StageStatus::Failed, since,
                     "expected version 1.0.0.2, at most the version file downloaded and Client.lua run again; the "
                     "sandbox holds " + Engine::QuotedForLog(version) + ", the server sent " +
                         std::to_string(run.servedAfter.files) + " file(s) after the logout, Client.lua started " +
                         std::to_string(luaStarts) + " time(s)");
    else
        m_report.Add("second check", StageStatus::Ok, since,
                     "versions equal (1.0.0.2), nothing downloaded (the server sent " +
                         std::to_string(run.servedAfter.files) + " file(s): the version file); Client.lua ran "
                         "again in a fresh Lua state");
    // Run comes here only after it has seen exit code 0, so this needs no test of its own.
    m_report.Add("quit", StageStatus::Ok, 0, "the client ended with exit code 0");
}

// The order is fixed by what each step leaves for the next: packing makes the folders, the servers
// supply the URL and ports, and the client needs all of them and the settings.
void DemoFlow::Run() {
    std::optional<std::filesystem::path> sample = FindSample(m_options);
    if (!sample) {
        m_report.Add("pack", StageStatus::Failed, 0, "no sample game found: run from the repository or give --sample DIR");
        return;
    }
    std::fprintf(stderr, "vela demo: packing %s twice\n", Engine::PathForLog(*sample).c_str());
    // Each part runs only if the ones before it succeeded, with a look at the signal between the
    // slow ones. The failed step has already written its own report line.
    if (!Pack(*sample) || Stopped() || !StartServers() || Stopped() || !WriteSettings()) return;

    std::fprintf(stderr, "vela demo: the client runs from an empty sandbox in %s\n",
                 Engine::PathForLog(m_folder.Path()).c_str());
    // The client ends itself at its second first window, which lies after the logout, so this one
    // run holds both checks.
    std::optional<ClientRun> run = RunClient("client", "first-window:2", "logout");
    if (!run) return;
    if (run->exitCode != 0) {
        ReportRunFailure("client", *run, "the first window after the second check");
        return;
    }
    ReportFirstRun(*run);
    // With a failed stage in the first part, the figures of the second check would say little, so
    // they are left out.
    if (!m_report.Ok() || Stopped()) return;
    ReportSecondCheck(*run);
}

}  // namespace

int RunDemo(const DemoOptions& options) {
    // Installed before the folder is made: by default either signal would end the process at once,
    // and the folder would be left behind. Ignoring SIGPIPE turns a write to a closed connection
    // into an error of that write.
    std::signal(SIGINT, OnDemoSignal);
    std::signal(SIGTERM, OnDemoSignal);
    std::signal(SIGPIPE, SIG_IGN);
    const auto start = Clock::now();
    // Declared outside the block below, because it is still read after the flow and the folder are
    // gone.
    DemoReport report;
    {
        auto folder = DemoFolder::Create();
        if (!folder) {
            report.Add("folder", StageStatus::Failed, 0, folder.Error());
        } else {
            // The path is copied into the report as text, since the folder object no longer exists
            // when the report is printed. Without `keep` the report names no folder.
            if (options.keep) {
                folder->Keep();
                report.folder = folder->Path().string();
            }
            // Everything the flow starts is stopped when it goes, before the folder is removed.
            DemoFlow flow(options, *folder, report);
            flow.Run();
        }
    }
    report.seconds = SecondsSince(start);
    // A signal outweighs whatever the report says, and nothing goes to stdout. The codes follow
    // the shell's habit of 128 plus the signal number: 128 + 2 = 130 for SIGINT, 128 + 15 = 143
    // for SIGTERM.
    if (const int signal = g_stopSignal) {
        std::fprintf(stderr, "vela demo: stopped by %s; the servers are stopped%s\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM", options.keep ? "" : " and the folder removed");
        return signal == SIGINT ? 130 : 143;
    }
    if (options.json) {
        std::printf("%s\n", report.Json().c_str());
    } else {
        std::printf("vela demo: %s\n%s", report.Ok() ? "the whole flow ran" : "FAILED", report.Summary().c_str());
    }
    std::fflush(stdout);
    return report.Ok() ? 0 : 1;
}

}  // namespace Vela::App
