#pragma once
// The client's crash reporting. Keeps the latest log lines in memory and, once the handler for
// uncaught exceptions is enabled, writes them with the failure to a report file in the sandbox
// ("crash/<time>.log") before the process ends. Uploading reports comes with the reporting
// service's issue; the file is what it will send.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Vela::Sdk {

class CrashReporter {
public:
    // Starts collecting for the application `appId` (10 hexadecimal digits). False (error logged,
    // nothing started) for a malformed id.
    static bool Init(std::string_view appId);
    static bool IsStarted();
    static const std::string& AppId();

    // Debug mode also echoes each report's path to the log.
    static void SetDebugMode(bool on);
    // Installs the handler for uncaught exceptions (std::terminate).
    static void EnableExceptionHandler();

    // Writes a report now: the reason, then the kept log lines. Returns its path (empty when it
    // could not be written). Used by the handler, and by tests.
    static std::filesystem::path WriteReport(std::string_view reason);

    static constexpr std::size_t kKeptLines = 200;

    // Stops collecting and forgets the id (tests).
    static void Shutdown();
};

}  // namespace Vela::Sdk
