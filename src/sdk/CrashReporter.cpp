/*
 * Buffers recent log lines and writes them with a failure reason to a file. `Init` attaches a log
 * listener that fills the shared `ReporterState`, and `WriteReport` reads it back, either when
 * called directly or from the terminate handler that `EnableExceptionHandler` installs. Collecting
 * and the handler are switched on separately, so a report written before the first `Init` has an
 * empty id and no log lines.
 */
#include "sdk/CrashReporter.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::Sdk {
namespace {

struct ReporterState {
    // Guards `lines`: log lines may come from any thread.
    std::mutex mutex;
    std::deque<std::string> lines;
    std::string appId;
    bool debug = false;
    // Zero means that no listener is attached; `IsStarted` relies on this.
    Engine::Log::ListenerId listener = 0;
};

ReporterState& State() {
    static ReporterState state;
    return state;
}

bool IsHexId(std::string_view id) {
    if (id.size() != 10) return false;
    // The cast matters because `isxdigit` is undefined for negative values, which a plain `char`
    // may hold.
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

[[noreturn]] void OnTerminate() {
    std::string reason = "terminate without an exception";
    if (std::exception_ptr current = std::current_exception()) {
        // Rethrowing is the way to learn the exception's type and reach its message.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            reason = "uncaught exception of unknown type";
        }
    }
    CrashReporter::WriteReport(reason);
    // A terminate handler must not return.
    std::abort();
}

}  // namespace

bool CrashReporter::Init(std::string_view appId) {
    if (!IsHexId(appId)) {
        Engine::Log::Error("crash reporting not started: the application id must be 10 hexadecimal digits");
        return false;
    }
    ReporterState& state = State();
    // A second `Init` replaces the id but keeps the one listener, so lines are not stored twice.
    if (state.listener == 0) {
        state.listener = Engine::Log::AddListener([](Engine::LogLevel, std::string_view message) {
            ReporterState& s = State();
            std::lock_guard lock(s.mutex);
            s.lines.emplace_back(message);
            // The 201st line pushes out the first, leaving the latest 200.
            if (s.lines.size() > kKeptLines) s.lines.pop_front();
        });
    }
    state.appId = std::string(appId);
    return true;
}

bool CrashReporter::IsStarted() { return State().listener != 0; }

const std::string& CrashReporter::AppId() { return State().appId; }

void CrashReporter::SetDebugMode(bool on) { State().debug = on; }

void CrashReporter::EnableExceptionHandler() { std::set_terminate(OnTerminate); }

std::filesystem::path CrashReporter::WriteReport(std::string_view reason) {
    ReporterState& state = State();
    std::string text = "app " + state.appId + "\n" + std::string(reason) + "\n\nlast log lines:\n";
    {
        // The lock ends before the file is written and the path is logged, because the listener
        // takes this same non-recursive mutex for each message.
        std::lock_guard lock(state.mutex);
        for (const std::string& line : state.lines) text += line + "\n";
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::filesystem::path path = Engine::Application::SandboxPath() / "crash" / (std::to_string(now) + ".log");
    if (!Engine::WriteFileAtomic(path, text)) return {};
    if (state.debug) Engine::Log::Warning("crash report written to " + Engine::PathForLog(path));
    return path;
}

void CrashReporter::Shutdown() {
    ReporterState& state = State();
    if (state.listener) Engine::Log::RemoveListener(state.listener);
    state.listener = 0;
    state.appId.clear();
    state.debug = false;
    std::lock_guard lock(state.mutex);
    state.lines.clear();
}

}  // namespace Vela::Sdk
