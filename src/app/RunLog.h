#pragma once
// How `vela run` writes the engine's log: every line names its level ("warning: cannot ..."), so
// a reader of a CI log can tell an error from a progress note; standard error gets every line, or
// with `quiet` only warnings and errors; the log file (--log-file) gets every line with a UTC time
// stamp in front ("2026-12-26T07:30:01.123Z info: ..."), since a file is read long after the run.
//
// The engine's own console sink is switched off while a RunLog lives; its lines arrive here
// through a log listener, on whichever thread logged. The listener shares the sinks with the
// RunLog, so a line a worker logs while the run ends still finds them.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Result.h"

namespace Vela::App {

// "info: message" (or "warning: ", "error: ").
std::string FormatLogLine(Engine::LogLevel level, std::string_view message);
// "2026-12-26T07:30:01.123Z" for the time now.
std::string UtcTimeStamp();

class RunLog {
public:
    struct Options {
        bool quiet = false;
        std::optional<std::filesystem::path> file;
    };

    // Fails, naming the path and the reason, when the log file cannot be opened.
    static Engine::Result<std::unique_ptr<RunLog>> Start(const Options& options);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Whether a line of `level` goes to standard error.
    bool ShownOnConsole(Engine::LogLevel level) const { return !m_sinks->quiet || level != Engine::LogLevel::Info; }
    // Holds the lines for standard error back while another writer prints them (the status line
    // on a terminal prints them above itself); the file keeps getting them.
    void PauseConsole(bool paused);

private:
    struct Sinks {
        bool quiet = false;
        std::mutex mutex;  // orders the lines of both sinks and guards `paused`
        std::FILE* file = nullptr;
        bool paused = false;
        ~Sinks();
        void Write(Engine::LogLevel level, std::string_view message);
    };

    explicit RunLog(std::shared_ptr<Sinks> sinks);

    std::shared_ptr<Sinks> m_sinks;
    Engine::Log::ListenerId m_listener = 0;
};

}  // namespace Vela::App
