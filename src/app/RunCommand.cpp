/*
 * Runs the client's frame loop from checked options to an exit code. RunClient starts the log
 * first, then checks the folders and stores the settings in AppConst, and only then creates the
 * engine, which reads those settings. Each turn of the loop runs one engine frame between two
 * calls of the update monitor and then lets the run summary look at the same launch state. After
 * the loop the exit code is settled in a fixed order of precedence, and the timer and the managers
 * are released while the engine still exists.
 */
#include "app/RunCommand.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <system_error>

#include "app/ClientAssembly.h"
#include "app/RunLog.h"
#include "app/RunSummary.h"
#include "app/UpdateMonitor.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "boot/BootTypes.h"
#include "boot/Client.h"
#include "registry/Timer.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/render/PngCodec.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/FileIO.h"
#include "engine/render/Camera.h"
#include "update/LaunchState.h"

namespace Vela::App {
namespace {

std::atomic<int> g_stopSignal{0};

// Stores the number and nothing else, since little more is allowed inside a signal handler. The
// frame loop polls it between frames, so a frame that is under way finishes first.
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// Errors that stop the run before the first frame.
bool Fail(const std::string& message) {
    Engine::Log::Error("vela run: " + message);
    return false;
}

// The package has to exist already, while the sandbox is created when missing. The package is
// checked first, so a mistyped package path leaves no new sandbox folder behind.
bool PrepareFolders(const RunOptions& options) {
    std::error_code ec;
    const std::filesystem::file_status package = std::filesystem::status(options.package, ec);
    if (!std::filesystem::exists(package))
        return Fail("package folder " + Engine::PathForLog(options.package) + " does not exist");
    if (!std::filesystem::is_directory(package))
        return Fail("package " + Engine::PathForLog(options.package) + " is a file, not a folder");
    if (Engine::Status created = Engine::CreateFolders(options.sandbox); !created)
        return Fail("sandbox: " + created.Error());
    return true;
}

// An empty url adds no override, so it cannot hide a WebUrl from the file or the environment.
// UseSimulatedStoreSdk has to come before UseSettings, because the settings are moved away there.
bool LoadSettings(const RunOptions& options) {
    std::map<std::string, std::string> overrides;
    if (!options.url.empty()) overrides["WebUrl"] = options.url;
    std::string error;
    std::optional<AppSettings> settings = AppSettings::Load(options.settings, overrides, error);
    if (!settings) return Fail(error);
    // The update server is the one setting a run cannot go without.
    if (settings->webUrl.empty())
        return Fail(
            "no update-server URL: give --url, set \"WebUrl\" in the settings file (--settings) or "
            "set the environment variable VELA_WEB_URL");
    if (!UseSimulatedStoreSdk(*settings, error)) return Fail(error);
    AppConst::UseSettings(std::move(*settings));
    return true;
}

// Writes what the screen shows now as a PNG.
bool TakeScreenshot(Engine::Engine& engine, const std::filesystem::path& file) {
    auto shot = Engine::ScreenRenderer(engine).Render();
    if (!shot) return Fail("screenshot: " + shot.Error());
    if (Engine::Status written = Engine::WritePng(file, *shot); !written) return Fail("screenshot: " + written.Error());
    Engine::Log::Info("vela run: screenshot " + Engine::PathForLog(file) + " (" + std::to_string(shot->Width()) + "x" +
                      std::to_string(shot->Height()) + ")");
    return true;
}

void RegisterBuiltinBootScene(Engine::Engine& engine) {
    // The objects are created when the scene is loaded, not here; registering only stores the
    // callback.
    engine.Scenes().Register(kBootSceneName, [] {
        Engine::SceneObject::Create("NewNormCamera")->AddComponent<Engine::Camera>();
        Engine::SceneObject::Create("GameManager")->AddComponent<Assets::Code::Scripts::Client>();
    });
}

// Boot tracing: what the client registers and loads, and a timer tick a second to show the
// per-frame driver stepping the timers.
void InstallTrace(Engine::Engine& engine, std::shared_ptr<Timer>& tickTimer) {
    AppFacade::Instance().SetAddedListener(
        [](std::string_view name) { Engine::Log::Info("registered manager " + std::string(name)); });
    // The listener refers to the caller's tickTimer variable, which must therefore be alive
    // whenever a scene loads. The first loaded scene creates the timer; later ones find it set and
    // only log their name.
    engine.Scenes().AddLoadedListener([&tickTimer](const Engine::SceneInfo& scene, Engine::LoadSceneMode) {
        Engine::Log::Info("scene " + Engine::QuotedForLog(scene.name) + " loaded");
        if (tickTimer) return;
        // The count is shared with the timer's callback because this function returns long before
        // the first tick, which logs 1.
        auto ticks = std::make_shared<int>(0);
        tickTimer = Timer::Create(1.0f, [ticks] {
            Engine::Log::Info("timer tick " + std::to_string(++*ticks));
        }, 0, false, false);
    });
}

}  // namespace

int RunClient(const RunOptions& options) {
    UseClientTypes();
    auto log = RunLog::Start({.quiet = options.quiet, .file = options.logFile});
    // When this fails no RunLog was built, so the engine's own console sink has not been switched
    // off and still takes the error.
    if (!log) {
        Fail(log.Error());
        return 1;
    }
    if (!PrepareFolders(options) || !LoadSettings(options)) return 1;
    Engine::Screen::SetSize(options.screenWidth, options.screenHeight);

    // Made absolute now, so that a later change of the working directory cannot move either
    // folder.
    Engine::Application::SetDataPath(std::filesystem::absolute(options.package));
    Engine::Application::SetSandboxPath(std::filesystem::absolute(options.sandbox));
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Linux);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int exitCode = 0;
    {
        // The engine lives in its own block inside the lifetime of the log, so lines logged while
        // it shuts down still reach the log's sinks.
        Engine::Engine engine(std::make_unique<Engine::RealClock>());
        const AppSettings& settings = AppConst::CurrentSettings();
        // Each of these three settings is optional; when one is unset the engine keeps its own
        // value.
        if (auto budget = settings.MainQueueBudgetSeconds()) engine.SetMainQueueBudget(*budget);
        if (auto budget = settings.LoadBudgetSeconds()) engine.Assets().Budget().seconds = *budget;
        if (auto threads = settings.WorkerThreadCount()) engine.SetWorkerThreads(*threads);
        if (!engine.Scenes().Exists(kBootSceneName)) RegisterBuiltinBootScene(engine);
        std::shared_ptr<Timer> tickTimer;
        if (options.trace) InstallTrace(engine, tickTimer);

        if (!engine.Scenes().Load(kBootSceneName)) {
            exitCode = 1;
        } else {
            ConsoleStreams streams = ConsoleStreams::Standard();
            streams.log = log->get();
            UpdateConsole console(streams);
            UpdateMonitor update(Scence::Launch::LaunchState::Get().info,
                                 {.confirmUpdate = options.confirmUpdate,
                                  .retries = options.retries,
                                  .retryDelaySeconds = options.retryDelay,
                                  .interactive = console.Interactive()},
                                 console);
            RunSummary summary(Engine::Application::SandboxPath());
            // The time limit counts from here, so loading the boot scene does not use it up.
            const double start = engine.RealTimeSinceStartup();
            long frames = 0;
            bool shotTaken = false, limitReached = false;
            while (!g_stopSignal && !Engine::Application::QuitRequested()) {
                // Checked before a frame, not after it: with frames set to 3 the checks at 0, 1
                // and 2 pass, and the one at 3 ends the loop after exactly three frames. The time
                // limit is also seen only here, so a run can pass it by the length of one turn.
                limitReached = (options.frames && frames >= *options.frames) ||
                               (options.seconds && engine.RealTimeSinceStartup() - start >= *options.seconds);
                if (limitReached) break;
                if (update.Result() != UpdateMonitor::Outcome::Running) break;
                engine.WaitForNextFrame();
                update.BeforeFrame();
                engine.Frame();
                ++frames;
                update.AfterFrame(engine.RealTimeSinceStartup());
                summary.AfterFrame(Scence::Launch::LaunchState::Get().info, engine.RealTimeSinceStartup());
                if (options.screenshot && options.screenshotFrame && frames == *options.screenshotFrame) {
                    // Set even when writing fails, so the end of the run does not try again. The
                    // failure makes the exit code 1, but the loop goes on.
                    shotTaken = true;
                    if (!TakeScreenshot(engine, *options.screenshot)) exitCode = 1;
                }
            }
            Engine::Log::Info("vela run: stopped after " + std::to_string(frames) + " frames");
            Engine::Log::Info("vela run: " + summary.Line());
            update.Finish(engine.RealTimeSinceStartup());
            // The first nonzero code wins from here on: a failed screenshot, then the update
            // monitor's result, then an unanswered question, then a signal. Only a failing final
            // screenshot below replaces an earlier code, with 1.
            if (exitCode == 0) exitCode = update.ExitCode();
            if (exitCode == 0 && limitReached && update.QuestionUnanswered()) {
                Engine::Log::Error("vela run: the limit was reached while the update window waited for an answer; "
                                   "pass --yes, --no or --retry N to answer it");
                exitCode = UpdateMonitor::kExitUnanswered;
            }
            // Shells report 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15
            // and gives 143.
            if (const int signal = g_stopSignal; signal != 0 && exitCode == 0)
                exitCode = signal == SIGINT ? kExitInterrupted : kExitTerminated;
            if (options.screenshot && !shotTaken) {
                if (options.screenshotFrame)
                    Engine::Log::Warning("vela run: frame " + std::to_string(*options.screenshotFrame) +
                                         " was not reached; the screenshot shows the last frame");
                if (!TakeScreenshot(engine, *options.screenshot)) exitCode = 1;
            }
        }
        // Also reached when the boot scene failed to load. Both calls must stay inside this block,
        // before the engine is destroyed at its end.
        if (tickTimer) tickTimer->Destroy();
        AppFacade::Instance().Clear();
    }
    return exitCode;
}

}  // namespace Vela::App
