/*
 * Sends each engine log line to standard error and, if one is open, to the log file. RunLog::Start
 * opens the file before it builds the object, so a failure leaves the engine's console sink alone.
 * The constructor then swaps that sink for a listener, and the destructor swaps it back. One mutex
 * covers both outputs, so they show lines in the same order.
 */
#include "app/RunLog.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::App {

std::string FormatLogLine(Engine::LogLevel level, std::string_view message) {
    return std::string(Engine::LogLevelName(level)) + ": " + std::string(message);
}

std::string UtcTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    // strftime returns 19 here, the length without the terminator, so the milliseconds overwrite
    // the terminator: 7 ms gives ".007Z".
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

Engine::Result<std::unique_ptr<RunLog>> RunLog::Start(const Options& options) {
    std::FILE* file = nullptr;
    if (options.file) {
        const std::string failure = "cannot open the log file " + Engine::PathForLog(*options.file) + ": ";
        std::error_code ec;
        if (std::filesystem::is_directory(*options.file, ec)) return Engine::Failure{failure + "it is a folder, not a file"};
        // Cleared so that an old value is not reported; if fopen sets none, EIO stands in.
        errno = 0;
        file = std::fopen(options.file->c_str(), "ae");
        if (!file) return Engine::Failure{failure + std::generic_category().message(errno ? errno : EIO)};
    }
    auto sinks = std::make_shared<Sinks>();
    sinks->quiet = options.quiet;
    sinks->file = file;
    return std::unique_ptr<RunLog>(new RunLog(std::move(sinks)));
}

RunLog::RunLog(std::shared_ptr<Sinks> sinks) : m_sinks(std::move(sinks)) {
    Engine::Log::SetConsole(false);
    m_listener = Engine::Log::AddListener(
        [sinks = m_sinks](Engine::LogLevel level, std::string_view message) { sinks->Write(level, message); });
}

RunLog::~RunLog() {
    // The listener goes first, otherwise a line logged in between would be printed by both sinks.
    Engine::Log::RemoveListener(m_listener);
    Engine::Log::SetConsole(true);
}

// Runs when the last holder lets go, either the RunLog or the listener's copy of the pointer.
RunLog::Sinks::~Sinks() {
    if (file) std::fclose(file);
}

void RunLog::PauseConsole(bool paused) {
    std::lock_guard lock(m_sinks->mutex);
    m_sinks->paused = paused;
}

void RunLog::Sinks::Write(Engine::LogLevel level, std::string_view message) {
    const std::string line = FormatLogLine(level, message) + "\n";
    std::lock_guard lock(mutex);
    if (!paused && (!quiet || level != Engine::LogLevel::Info)) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (file) {
        // Stamped under the lock, so stamps are taken in the order the lines are written.
        const std::string stamped = UtcTimeStamp() + " " + line;
        std::fwrite(stamped.data(), 1, stamped.size(), file);
        std::fflush(file);
    }
}

}  // namespace Vela::App
