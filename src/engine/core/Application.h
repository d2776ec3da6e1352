#pragma once
// Facts about the running application and device: paths, platform, reachability, frame rate,
// and the screen. Set by the program at start and by tests; readable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Geometry.h"

namespace Vela::Engine {

enum class RuntimePlatform { Linux, Android, IPhone, Editor };
enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

std::string_view RuntimePlatformName(RuntimePlatform platform);

class Application {
public:
    // The installed package's folder: the read-only data path of the application.
    static std::filesystem::path DataPath();
    // The read-only resource folder inside the installed package (the package path of the
    // resource check): `DataPath()/streaming`.
    static std::filesystem::path StreamingPath();
    // The built-in resources of the installed package: `DataPath()/resources`.
    static std::filesystem::path BuiltinResourcesPath();
    // The application's writable persistent data folder (the sandbox).
    static std::filesystem::path SandboxPath();

    static void SetDataPath(std::filesystem::path path);
    static void SetSandboxPath(std::filesystem::path path);

    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform platform);

    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Frames per second the real clock paces to; <= 0 means unpaced.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // Set by `Quit()`; the program's frame loop ends when it sees it.
    static bool QuitRequested();
    static void Quit();

    // Back to the start values (used between tests).
    static void Reset();
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class Screen {
public:
    static int Width();
    static int Height();
    static Rect SafeArea();
    static ScreenOrientation Orientation();

    // Sets the size; the safe area becomes the whole screen.
    static void SetSize(int width, int height);
    static void SetSafeArea(Rect area);
    static void SetOrientation(ScreenOrientation orientation);

    // Seconds without input before the device dims and sleeps; `kNeverSleep` keeps it awake.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;
    static int SleepTimeout();
    static void SetSleepTimeout(int seconds);
    // Whether the display shows the game over the whole screen (no system bars).
    static bool FullScreen();
    static void SetFullScreen(bool fullScreen);

    static void Reset();
};

}  // namespace Vela::Engine
