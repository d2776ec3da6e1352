#pragma once
// The client's settings: compile-time constants, process-wide variables that scripts may read and
// write, and the deployment settings (update server, channel, FTP password, crash-reporting id,
// bundle scramble key, patched code modules)
// that are read at start from a settings file or the environment (see docs/settings.md).

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "registry/AppSettings.h"
#include "registry/GuardedValue.h"

namespace Vela {

class AppConst {
public:
    static constexpr std::string_view kTypeName = "AppConst";
    // Process-wide variables.
    static inline bool Release = false;
    static inline bool DebugMode = true;
    static inline bool PrintMsg = true;
    // Set by the scripts on the main thread and read by the network threads, so safe to use from
    // any thread.
    static inline GuardedValue<std::string> UserId;
    static inline std::atomic<int> SocketPort{0};
    static inline GuardedValue<std::string> SocketAddress;
    static inline bool UseLuaScene = true;
    static inline std::string AppVer = "1.20200712.0";
    static inline std::string ResVer;
    static inline bool IsShow3DRotation = false;
    // Scripts load from the "lua" bundle; false: from a source folder (LuaLoader::SourceFolder),
    // for working on scripts without packing them.
    static inline bool LuaBundleMode = true;

    // Constants.
    static constexpr bool ABMode = true;
    static constexpr bool UpdateMode = true;
    static constexpr bool LuaByteMode = false;
    static constexpr int TimerInterval = 1;
    static constexpr int GameFrameRate = 60;
    static constexpr std::string_view AppName = "qorvn";
    static constexpr std::string_view AppPrefix = "qorvn_";
    static constexpr std::string_view ExtName = ".corvel3d";
    static constexpr std::string_view Channel_type_None = "None";
    static constexpr std::string_view Channel_type_Outer = "Outer";
    static constexpr std::string_view Channel_type_Oversea = "Oversea";
    static constexpr std::string_view Channel_type_9187 = "9187";
    static constexpr std::string_view Channel_type_CP = "CP";
    static constexpr bool NoSDK = false;
    static constexpr std::string_view webDir = "Android/assetbundles/";

    // Deployment settings (empty until `UseSettings` ran).
    static const std::string& WebUrl() { return Settings().webUrl; }
    static const std::string& ChannelName() { return Settings().channelName; }
    static const std::string& FtpPassword() { return Settings().ftpPassword; }
    static std::string FtpUser() { return Settings().FtpUserName(); }
    static double FtpTimeoutSeconds() { return Settings().FtpTimeout(); }
    static std::uint64_t FtpMaxDownloadBytes() { return Settings().FtpMaxDownloadBytes(); }
    static const std::string& UtilKey() { return Settings().utilKey; }
    static const std::string& CrashReportAppId() { return Settings().crashReportAppId; }
    static const std::string& BundleScrambleKey() { return Settings().bundleScrambleKey; }
    static std::string MainCodeModule() { return Settings().MainCodeModuleName(); }
    static std::string FirstPassCodeModule() { return Settings().FirstPassCodeModuleName(); }

    // `WebUrl` followed by `webDir`: the web resource root of the update server.
    static std::string webUrl() { return WebUrl() + std::string(webDir); }
    // The engine's read-only data path of the application.
    static std::filesystem::path FrameworkRoot();

    static void UseSettings(AppSettings settings) { Settings() = std::move(settings); }
    static const AppSettings& CurrentSettings() { return Settings(); }

private:
    static AppSettings& Settings() {
        static AppSettings settings;
        return settings;
    }
};

}  // namespace Vela
