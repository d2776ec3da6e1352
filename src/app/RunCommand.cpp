#include "app/RunCommand.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <system_error>

#include "app/ClientAssembly.h"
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

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int) { g_stopRequested = true; }

// Errors that stop the run before the first frame.
bool Fail(const std::string& message) {
    Engine::Log::Error("vela run: " + message);
    return false;
}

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
    engine.Scenes().AddLoadedListener([&tickTimer](const Engine::SceneInfo& scene, Engine::LoadSceneMode) {
        Engine::Log::Info("scene " + Engine::QuotedForLog(scene.name) + " loaded");
        if (tickTimer) return;
        auto ticks = std::make_shared<int>(0);
        tickTimer = Timer::Create(1.0f, [ticks] {
            Engine::Log::Info("timer tick " + std::to_string(++*ticks));
        }, 0, false, false);
    });
}

}  // namespace

int RunClient(const RunOptions& options) {
    UseClientTypes();
    if (options.logFile) {
        if (Engine::Status opened = Engine::Log::SetFile(*options.logFile); !opened) {
            Fail(opened.Error());
            return 1;
        }
    }
    if (!PrepareFolders(options) || !LoadSettings(options)) return 1;

    Engine::Application::SetDataPath(std::filesystem::absolute(options.package));
    Engine::Application::SetSandboxPath(std::filesystem::absolute(options.sandbox));
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Linux);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int exitCode = 0;
    {
        Engine::Engine engine(std::make_unique<Engine::RealClock>());
        const AppSettings& settings = AppConst::CurrentSettings();
        if (auto budget = settings.MainQueueBudgetSeconds()) engine.SetMainQueueBudget(*budget);
        if (auto budget = settings.LoadBudgetSeconds()) engine.Assets().Budget().seconds = *budget;
        if (auto threads = settings.WorkerThreadCount()) engine.SetWorkerThreads(*threads);
        if (!engine.Scenes().Exists(kBootSceneName)) RegisterBuiltinBootScene(engine);
        std::shared_ptr<Timer> tickTimer;
        if (options.trace) InstallTrace(engine, tickTimer);

        if (!engine.Scenes().Load(kBootSceneName)) {
            exitCode = 1;
        } else {
            UpdateConsole console(ConsoleStreams::Standard());
            UpdateMonitor update(Scence::Launch::LaunchState::Get().info,
                                 {.confirmUpdate = options.confirmUpdate,
                                  .retries = options.retries,
                                  .interactive = console.Interactive()},
                                 console);
            const double start = engine.RealTimeSinceStartup();
            long frames = 0;
            bool shotTaken = false;
            while (!g_stopRequested && !Engine::Application::QuitRequested()) {
                if (options.frames && frames >= *options.frames) break;
                if (options.seconds && engine.RealTimeSinceStartup() - start >= *options.seconds) break;
                if (update.Result() != UpdateMonitor::Outcome::Running) break;
                engine.WaitForNextFrame();
                update.BeforeFrame();
                engine.Frame();
                ++frames;
                update.AfterFrame(engine.RealTimeSinceStartup());
                if (options.screenshot && options.screenshotFrame && frames == *options.screenshotFrame) {
                    shotTaken = true;
                    if (!TakeScreenshot(engine, *options.screenshot)) exitCode = 1;
                }
            }
            console.EndLine();
            if (exitCode == 0) exitCode = update.ExitCode();
            Engine::Log::Info("vela run: stopped after " + std::to_string(frames) + " frames");
            if (options.screenshot && !shotTaken) {
                if (options.screenshotFrame)
                    Engine::Log::Warning("vela run: frame " + std::to_string(*options.screenshotFrame) +
                                         " was not reached; the screenshot shows the last frame");
                if (!TakeScreenshot(engine, *options.screenshot)) exitCode = 1;
            }
        }
        if (tickTimer) tickTimer->Destroy();
        AppFacade::Instance().Clear();
    }
    Engine::Log::CloseFile();
    return exitCode;
}

}  // namespace Vela::App
