#pragma once
// Deployment settings: read from a JSON settings file and the environment, validated as a whole.

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vela {

struct AppSettings {
    std::string webUrl;            // "WebUrl": http(s)://host[:port]/CHANNELCODE/
    std::string channelName;       // "ChannelName": 15 upper-case letters and digits, or a channel
                                   // without an SDK ("None", "Outer", "Oversea", any case)
    std::string ftpPassword;       // "FtpPassword": 12 lower-case letters
    std::string crashReportAppId;  // "CrashReportAppId": 10 hexadecimal digits
    std::string bundleScrambleKey;  // "BundleScrambleKey": 15 printable ASCII characters
    // Code modules whose patches load from the sandbox's config folder; empty: the defaults below.
    std::string mainCodeModule;       // "MainCodeModule": a file-name-safe module name
    std::string firstPassCodeModule;  // "FirstPassCodeModule": the same
    // Engine budgets and threads, as plain decimal text (a number in the file is read as its text);
    // empty: the engine's default.
    std::string mainQueueBudgetMs;  // "MainQueueBudgetMs": 0..1000, 0 = no limit
    std::string loadBudgetMs;       // "LoadBudgetMs": 0..1000, 0 = no limit
    std::string workerThreads;      // "WorkerThreads": 1..64
    // "SimulatedSdkFile": the answers of the desktop's simulated store SDK (docs/sdk.md); empty:
    // its built-in answers.
    std::string simulatedSdkFile;
    // The scripts' utility surface: FTP account, transfer bounds and the default cipher key.
    std::string ftpUser;               // "FtpUser": 1..64 letters, digits, "_", "-", "."; empty: "ftpuser"
    std::string ftpTimeoutSeconds;     // "FtpTimeoutSeconds": 1..3600; empty: 30
    std::string ftpMaxDownloadMiB;     // "FtpMaxDownloadMiB": 1..1024; empty: 16
    std::string utilKey;               // "UtilKey": 8 printable ASCII characters
    // Game services over HTTP.
    std::string ipEchoUrl;  // "IpEchoUrl": http(s) URL of a service that prints the caller's address
    std::string serviceMaxBodyBytes;        // "ServiceMaxBodyBytes": 1..1073741824; empty: 16 MiB
    std::string servicePostTimeoutSeconds;  // "ServicePostTimeoutSeconds": above 0, at most 3600; empty: 15
    std::string pinnedPublicKey;            // "PinnedPublicKey": the pinned server key, upper-case hex DER
    // The game-server connection's bounds and the socket scramble table; empty: the defaults
    // (no table: scrambling fails, naming the setting).
    std::string socketXorTable;        // "SocketXorTable": 510 hexadecimal digits (255 bytes)
    std::string netMaxFrameBytes;      // "NetMaxFrameBytes": 6..2147483647, default 16 MiB
    std::string netReceiveQueueBytes;  // "NetReceiveQueueBytes": 1..2147483647, default 32 MiB
    std::string netSendQueueBytes;     // "NetSendQueueBytes": 1..2147483647, default 32 MiB

    static constexpr std::string_view kDefaultMainCodeModule = "GameMain";
    static constexpr std::string_view kDefaultFirstPassCodeModule = "GameFirstPass";
    std::string MainCodeModuleName() const;
    std::string FirstPassCodeModuleName() const;
    // 1 to 64 ASCII letters, digits, "_", "-" and "." (not first): one plain part of a file name.
    static bool IsCodeModuleName(std::string_view name);
    // The 15-character form, or one of the channels built without an SDK.
    static bool IsChannelName(std::string_view name);
    // "None", "Outer" or "Oversea" in any letter case: the channels built without a store SDK.
    static bool IsChannelWithoutSdk(std::string_view name);

    // The parsed engine values; nothing when unset. Call after `Validate` accepted them.
    std::optional<double> MainQueueBudgetSeconds() const;
    std::optional<double> LoadBudgetSeconds() const;
    std::optional<unsigned> WorkerThreadCount() const;
    // A connection bound's value; nothing when unset.
    static std::optional<std::int64_t> NetBytes(const std::string& text);

    static constexpr std::string_view kDefaultFtpUser = "ftpuser";
    static constexpr double kDefaultFtpTimeoutSeconds = 30;
    static constexpr std::uint64_t kDefaultFtpMaxDownloadMiB = 16;
    std::string FtpUserName() const;
    double FtpTimeout() const;
    std::uint64_t FtpMaxDownloadBytes() const;
    static constexpr std::size_t kDefaultServiceMaxBodyBytes = 16u << 20;
    static constexpr double kDefaultServicePostTimeoutSeconds = 15;
    // The game services' values, or their defaults when unset.
    std::size_t ServiceMaxBodyByteCount() const;
    double ServicePostTimeout() const;

    // The settings file's values, then the environment's (VELA_WEB_URL, VELA_CHANNEL_NAME,
    // VELA_FTP_PASSWORD, VELA_CRASH_REPORT_APP_ID, VELA_MAIN_QUEUE_BUDGET_MS, VELA_LOAD_BUDGET_MS,
    // VELA_WORKER_THREADS, VELA_BUNDLE_SCRAMBLE_KEY, VELA_MAIN_CODE_MODULE,
    // VELA_FIRST_PASS_CODE_MODULE, VELA_SIMULATED_SDK_FILE, VELA_FTP_USER, VELA_FTP_TIMEOUT_SECONDS,
    // VELA_FTP_MAX_DOWNLOAD_MIB, VELA_UTIL_KEY, VELA_IP_ECHO_URL, VELA_SERVICE_MAX_BODY_BYTES,
    // VELA_SERVICE_POST_TIMEOUT_SECONDS, VELA_PINNED_PUBLIC_KEY, VELA_SOCKET_XOR_TABLE,
    // VELA_NET_MAX_FRAME_BYTES, VELA_NET_RECEIVE_QUEUE_BYTES, VELA_NET_SEND_QUEUE_BYTES) over them,
    // then `overrides` (keys as in the
    // file) over both. A channel code left unset is taken from the path of WebUrl.
    // On a missing or unreadable file, bad JSON, an unknown key or a malformed value: nothing,
    // and `error` names the file (or the environment variable) and the key.
    static std::optional<AppSettings> Load(const std::optional<std::filesystem::path>& file,
                                           const std::map<std::string, std::string>& overrides,
                                           std::string& error);

    // Checks the values that are set; empty values are allowed (the feature then stays off).
    // Returns the first problem found, naming the key, or nothing.
    std::optional<std::string> Validate() const;
};

}  // namespace Vela
