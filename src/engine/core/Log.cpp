/*
 * Sends each message to the console, the log file, the capture buffer and the listeners, in that
 * order. All of them hang off one process-wide state behind a single mutex, which the setters take
 * as well. `LogCapture` wraps the capture calls in a scope: it starts a capture, reads copies of
 * the buffer while it lives, then stops the capture and restores the console setting.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

struct LogState {
    // Guards every field: sinks, listeners and the capture buffer.
    std::mutex mutex;
    bool console = true;
    std::ofstream file;
    std::vector<std::pair<Log::ListenerId, Log::Listener>> listeners;
    Log::ListenerId nextListener = 1;
    bool capturing = false;
    std::vector<LogEntry> captured;
};

LogState& State() {
    // Built on the first call, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    auto& state = State();
    // Works on a copy of the listeners, so one may add or remove listeners while it is called. A
    // listener removed after the copy was made can still get this message.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(state.mutex);
        if (state.console) {
            std::fwrite(message.data(), 1, message.size(), stderr);
            std::fputc('\n', stderr);
        }
        if (state.file.is_open()) {
            state.file.write(message.data(), static_cast<std::streamsize>(message.size()));
            state.file.put('\n');
            // Flushed after each message, so the lines already written survive if the process dies
            // soon after.
            state.file.flush();
        }
        if (state.capturing) state.captured.push_back({level, std::string(message)});
        listeners.reserve(state.listeners.size());
        for (auto& [id, listener] : state.listeners) listeners.push_back(listener);
    }
    // Outside the lock, so a listener may log in turn.
    for (auto& listener : listeners) listener(level, message);
}

void Log::SetConsole(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().console = enabled;
}

// The old file is closed before the new one is tried, so after a failure nothing goes to a file.
// An empty path just ends file logging. An existing file is appended to.
Status Log::SetFile(const std::filesystem::path& path) {
    std::lock_guard lock(State().mutex);
    auto& file = State().file;
    if (file.is_open()) file.close();
    if (path.empty()) return {};
    const std::string failure = "cannot open the log file " + PathForLog(path) + ": ";
    std::error_code ec;
    // The `ec` overload does not throw; a path that does not exist yet gives false, and the open
    // below creates the file.
    if (std::filesystem::is_directory(path, ec)) return Failure{failure + "it is a folder, not a file"};
    // The stream reports only that opening failed, so the reason is taken from `errno`. It is
    // cleared first to keep out an earlier error, and EIO stands in when none was set.
    errno = 0;
    file.open(path, std::ios::app | std::ios::binary);
    if (!file.is_open()) {
        const int error = errno ? errno : EIO;
        return Failure{failure + std::generic_category().message(error)};
    }
    return {};
}

void Log::CloseFile() {
    std::lock_guard lock(State().mutex);
    if (State().file.is_open()) State().file.close();
}

Log::ListenerId Log::AddListener(Listener listener) {
    std::lock_guard lock(State().mutex);
    // Ids count up and are not reused, so removing an id twice cannot hit a later listener.
    auto id = State().nextListener++;
    State().listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(ListenerId id) {
    std::lock_guard lock(State().mutex);
    std::erase_if(State().listeners, [id](const auto& entry) { return entry.first == id; });
}

void Log::StartCapture() {
    std::lock_guard lock(State().mutex);
    State().capturing = true;
    State().captured.clear();
}

std::vector<LogEntry> Log::StopCapture() {
    std::lock_guard lock(State().mutex);
    State().capturing = false;
    return std::move(State().captured);
}

std::vector<LogEntry> Log::Captured() {
    std::lock_guard lock(State().mutex);
    return State().captured;
}

LogCapture::LogCapture(bool quietConsole) {
    {
        std::lock_guard lock(State().mutex);
        m_restoreConsole = State().console;
        if (quietConsole) State().console = false;
    }
    Log::StartCapture();
}

LogCapture::~LogCapture() {
    Log::StopCapture();
    Log::SetConsole(m_restoreConsole);
}

std::vector<LogEntry> LogCapture::Entries() const { return Log::Captured(); }

std::vector<std::string> LogCapture::Messages() const {
    std::vector<std::string> out;
    for (auto& entry : Log::Captured()) out.push_back(entry.message);
    return out;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& entry : Log::Captured())
        if (entry.level == level) out.push_back(entry.message);
    return out;
}

// Compares whole messages: "load" does not match "load failed".
bool LogCapture::Contains(std::string_view message) const {
    auto entries = Log::Captured();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LogEntry& e) { return e.message == message; });
}

}  // namespace Vela::Engine
