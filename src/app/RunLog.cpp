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
        errno = 0;
        file = std::fopen(options.file->c_str(), "ae");
        if (!file) return Engine::Failure{failure + std::generic_category().message(errno ? errno : EIO)};
    }
    return std::unique_ptr<RunLog>(new RunLog(options.quiet, file));
}

RunLog::RunLog(bool quiet, std::FILE* file) : m_quiet(quiet), m_file(file) {
    Engine::Log::SetConsole(false);
    m_listener = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view message) { Write(level, message); });
}

RunLog::~RunLog() {
    Engine::Log::RemoveListener(m_listener);
    Engine::Log::SetConsole(true);
    if (m_file) std::fclose(m_file);
}

void RunLog::PauseConsole(bool paused) {
    std::lock_guard lock(m_mutex);
    m_paused = paused;
}

void RunLog::Write(Engine::LogLevel level, std::string_view message) {
    const std::string line = FormatLogLine(level, message) + "\n";
    std::lock_guard lock(m_mutex);
    if (!m_paused && ShownOnConsole(level)) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (m_file) {
        const std::string stamped = UtcTimeStamp() + " " + line;
        std::fwrite(stamped.data(), 1, stamped.size(), m_file);
        std::fflush(m_file);
    }
}

}  // namespace Vela::App
