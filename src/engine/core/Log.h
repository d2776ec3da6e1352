#pragma once
// The engine's log: three levels, a line is the message text alone.
// Sinks: the console (stderr), a file, a capture buffer for tests, and listeners.
// Thread-safe: any thread may log; listeners run on the logging thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::Engine {

enum class LogLevel : std::uint8_t { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Listener = std::function<void(LogLevel, std::string_view)>;
    using ListenerId = std::uint64_t;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Console sink (stderr); on by default.
    static void SetConsole(bool enabled);
    // File sink: appends one line per message to `path` (any file but a folder: a device such as
    // /dev/stdout is fine), closing the one before. Fails, naming the path and the system's reason,
    // when it cannot be opened; the sink is then closed. An empty path only closes it.
    static Status SetFile(const std::filesystem::path& path);
    static void CloseFile();

    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);

    // Capture sink for tests: while active, every entry is also kept in memory.
    static void StartCapture();
    static std::vector<LogEntry> StopCapture();
    static std::vector<LogEntry> Captured();
};

// Keeps the log captured for its lifetime and the console quiet; the usual test fixture.
class LogCapture {
public:
    explicit LogCapture(bool quietConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages() const;
    bool Contains(std::string_view message) const;
    // Entries of one level only.
    std::vector<std::string> Messages(LogLevel level) const;

private:
    bool m_restoreConsole;
};

}  // namespace Vela::Engine
