/*
 * Holds the process-wide facts about the application and its screen, which the static methods of
 * Application and Screen read and write. Each group lives in one function-local static, built with
 * its start values on first use. Application's paths are guarded by a mutex and its other facts
 * are separate atomics, while the screen values are plain fields. Reset puts either group back to
 * its start values.
 */
#include "engine/core/Application.h"

#include <atomic>
#include <mutex>

namespace Vela::Engine {
namespace {

struct AppFacts {
    // Guards the paths; the other facts are atomics.
    std::mutex mutex;
    // The start values here are repeated in Application::Reset, so change both together.
    std::filesystem::path dataPath{"."};
    std::filesystem::path sandboxPath{"sandbox"};
    std::atomic<RuntimePlatform> platform{RuntimePlatform::Linux};
    std::atomic<NetworkReachability> reachability{NetworkReachability::ViaLocalAreaNetwork};
    std::atomic<int> targetFrameRate{-1};
    std::atomic<bool> quit{false};
};

// The static is built on first use, so code that runs during start-up of other globals can call it
// too.
AppFacts& Facts() {
    static AppFacts facts;
    return facts;
}

struct ScreenFacts {
    int width = 1280, height = 720;
    Rect safeArea{0, 0, 1280, 720};
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    int sleepTimeout = Screen::kSystemSleepSetting;
    bool fullScreen = false;
};

// The screen is main-thread state like the rest of the engine.
ScreenFacts& ScreenState() {
    static ScreenFacts facts;
    return facts;
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Linux: return "Linux";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhone: return "IPhonePlayer";
        case RuntimePlatform::Editor: return "Editor";
    }
    // Reached only by a value that matches no enumerator.
    return "Linux";
}

// Returns a copy made under the lock, so a caller's path stays intact when another thread sets a
// new one.
std::filesystem::path Application::DataPath() {
    std::lock_guard lock(Facts().mutex);
    return Facts().dataPath;
}
// Built from DataPath on each call, so it follows a later SetDataPath. DataPath takes the mutex
// itself and std::mutex is not recursive, so this must not be called with the lock held.
std::filesystem::path Application::StreamingPath() { return DataPath() / "streaming"; }
std::filesystem::path Application::BuiltinResourcesPath() { return DataPath() / "resources"; }
std::filesystem::path Application::SandboxPath() {
    std::lock_guard lock(Facts().mutex);
    return Facts().sandboxPath;
}
void Application::SetDataPath(std::filesystem::path path) {
    std::lock_guard lock(Facts().mutex);
    Facts().dataPath = std::move(path);
}
void Application::SetSandboxPath(std::filesystem::path path) {
    std::lock_guard lock(Facts().mutex);
    Facts().sandboxPath = std::move(path);
}

RuntimePlatform Application::Platform() { return Facts().platform; }
void Application::SetPlatform(RuntimePlatform platform) { Facts().platform = platform; }
NetworkReachability Application::InternetReachability() { return Facts().reachability; }
void Application::SetInternetReachability(NetworkReachability r) { Facts().reachability = r; }
int Application::TargetFrameRate() { return Facts().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { Facts().targetFrameRate = fps; }
bool Application::QuitRequested() { return Facts().quit; }
// Only raises the flag and returns; it stays up until Reset.
void Application::Quit() { Facts().quit = true; }

// Assigns field by field because a mutex and atomics cannot be assigned as a whole struct. The
// atomics are stored one after another, so a thread reading meanwhile may see old and new values
// mixed.
void Application::Reset() {
    auto& f = Facts();
    {
        std::lock_guard lock(f.mutex);
        f.dataPath = ".";
        f.sandboxPath = "sandbox";
    }
    f.platform = RuntimePlatform::Linux;
    f.reachability = NetworkReachability::ViaLocalAreaNetwork;
    f.targetFrameRate = -1;
    f.quit = false;
}

int Screen::Width() { return ScreenState().width; }
int Screen::Height() { return ScreenState().height; }
Rect Screen::SafeArea() { return ScreenState().safeArea; }
ScreenOrientation Screen::Orientation() { return ScreenState().orientation; }
// Overwrites any safe area set before, so call SetSafeArea after this. The orientation is left as
// it was, even when the new size is taller than wide.
void Screen::SetSize(int width, int height) {
    auto& s = ScreenState();
    s.width = width;
    s.height = height;
    s.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}
void Screen::SetSafeArea(Rect area) { ScreenState().safeArea = area; }
void Screen::SetOrientation(ScreenOrientation orientation) { ScreenState().orientation = orientation; }
int Screen::SleepTimeout() { return ScreenState().sleepTimeout; }
void Screen::SetSleepTimeout(int seconds) { ScreenState().sleepTimeout = seconds; }
bool Screen::FullScreen() { return ScreenState().fullScreen; }
void Screen::SetFullScreen(bool fullScreen) { ScreenState().fullScreen = fullScreen; }
// ScreenFacts holds only plain values, so a fresh one can replace the whole state and its start
// values stand in one place.
void Screen::Reset() { ScreenState() = ScreenFacts{}; }

}  // namespace Vela::Engine
