#include "app/UpdateConsole.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace Vela::App {
namespace {

constexpr std::string_view kClearLine = "\r\x1b[K";
// A typed line longer than this is no answer; what came so far is dropped.
constexpr size_t kMaxInputLine = 4096;

// The terminal's width in cells; one cell short, since a line that fills the last column wraps on
// some terminals.
int TerminalColumns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1;
    return 79;
}

}  // namespace

// What the log listener (any thread) and the frame loop share; the lock orders their writes.
struct UpdateConsole::Shared {
    std::mutex mutex;
    std::FILE* out = nullptr;
    std::string statusLine;   // the line on screen now, "" when none
    bool holding = false;     // a question waits for its answer: no status line
    Engine::Log::ListenerId listener = 0;

    void DrawLocked() {
        if (statusLine.empty() || holding) return;
        std::fputs(std::string(kClearLine).c_str(), out);
        std::fputs(statusLine.c_str(), out);
        std::fflush(out);
    }
    void ClearLocked() {
        if (statusLine.empty() || holding) return;
        std::fputs(std::string(kClearLine).c_str(), out);
        std::fflush(out);
    }
};

ConsoleStreams ConsoleStreams::Standard() {
    ConsoleStreams streams;
    streams.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    streams.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.logSharesTerminal = streams.outIsTerminal && ::isatty(STDERR_FILENO) == 1;
    return streams;
}

UpdateConsole::UpdateConsole(ConsoleStreams streams) : m_streams(streams), m_shared(std::make_shared<Shared>()) {
    m_shared->out = streams.out;
    if (!streams.outIsTerminal || !streams.logSharesTerminal) return;
    if (streams.log)
        streams.log->PauseConsole(true);
    else
        Engine::Log::SetConsole(false);
    // Each log line goes above the status line, which is drawn again below it. Lines are escaped
    // one by one: the log quotes server texts, and a terminal must not take them as commands.
    // Copies, not the run's log itself: a line logged on another thread may still arrive here
    // while the run ends.
    const bool levels = streams.log != nullptr;
    const bool quiet = levels && !streams.log->ShownOnConsole(Engine::LogLevel::Info);
    m_shared->listener = Engine::Log::AddListener([shared = m_shared, levels, quiet](Engine::LogLevel level,
                                                                                    std::string_view message) {
        if (quiet && level == Engine::LogLevel::Info) return;
        std::lock_guard lock(shared->mutex);
        shared->ClearLocked();
        bool first = true;
        while (true) {
            const size_t end = message.find('\n');
            std::string line = Engine::EscapeForLog(message.substr(0, end), 64 * 1024);
            if (levels && first) line = FormatLogLine(level, line);
            first = false;
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
            if (end == std::string_view::npos) break;
            message.remove_prefix(end + 1);
        }
        std::fflush(stderr);
        shared->DrawLocked();
    });
}

UpdateConsole::~UpdateConsole() {
    EndLine();
    if (m_shared->listener) {
        Engine::Log::RemoveListener(m_shared->listener);
        if (m_streams.log)
            m_streams.log->PauseConsole(false);
        else
            Engine::Log::SetConsole(true);
    }
}

void UpdateConsole::Show(const UpdateSnapshot& state, double now, bool force) {
    if (!HasStatus(state)) return;
    if (!m_streams.outIsTerminal) {
        ShowPlain(state, now);
        return;
    }
    if (!force && now - m_lastRedraw < kRedrawSeconds) return;
    std::string line = FitToColumns(FormatStatusLine(state), TerminalColumns(m_streams.out));
    std::lock_guard lock(m_shared->mutex);
    if (line == m_shared->statusLine) return;
    m_lastRedraw = now;
    m_shared->statusLine = std::move(line);
    m_shared->DrawLocked();
}

void UpdateConsole::ShowPlain(const UpdateSnapshot& state, double now) {
    // A long file shows no finished file for a while: the log still has to show it moving, so a
    // line also goes out at every further tenth of the pass and after a few quiet seconds.
    int decile = -1;
    if (ShowsDownload(state))
        if (const std::optional<double> fraction = DownloadFraction(state)) decile = static_cast<int>(*fraction * 10);
    std::string line = FormatPlainLine(state);
    if (line != m_lastPlain) {
        m_lastPlain = line;
    } else if (!ShowsDownload(state) || (decile <= m_lastDecile && now - m_lastPlainAt < kPlainProgressSeconds)) {
        return;
    } else {
        line = FormatPlainProgressLine(state);
    }
    m_lastDecile = ShowsDownload(state) ? std::max(m_lastDecile, decile) : -1;
    PrintPlain(std::move(line), now);
}

void UpdateConsole::PrintPlain(std::string line, double now) {
    std::fprintf(m_streams.out, "%s\n", line.c_str());
    std::fflush(m_streams.out);
    m_lastPlainAt = now;
}

void UpdateConsole::Ask(std::string_view question) {
    std::lock_guard lock(m_shared->mutex);
    if (m_streams.outIsTerminal && !m_shared->statusLine.empty() && !m_shared->holding)
        std::fputc('\n', m_streams.out);
    std::fwrite(question.data(), 1, question.size(), m_streams.out);
    std::fflush(m_streams.out);
    m_shared->holding = true;
    m_shared->statusLine.clear();
}

std::optional<std::string> UpdateConsole::PollLine(bool& closed) {
    while (!m_inputClosed) {
        if (const size_t end = m_input.find('\n'); end != std::string::npos) {
            std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            std::lock_guard lock(m_shared->mutex);
            m_shared->holding = false;
            return line;
        }
        pollfd ready{.fd = m_streams.inputFd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 0) <= 0) break;
        char buffer[256];
        const ssize_t got = ::read(m_streams.inputFd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (got <= 0) {
            m_inputClosed = true;
            break;
        }
        m_input.append(buffer, static_cast<size_t>(got));
        if (m_input.size() > kMaxInputLine && m_input.find('\n') == std::string::npos) m_input.clear();
    }
    closed = m_inputClosed;
    return std::nullopt;
}

void UpdateConsole::Withdraw() {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->holding) return;
    std::fputs("(no longer asked)\n", m_streams.out);
    std::fflush(m_streams.out);
    m_shared->holding = false;
    m_input.clear();
}

void UpdateConsole::EndLine() {
    std::lock_guard lock(m_shared->mutex);
    if (m_streams.outIsTerminal && !m_shared->statusLine.empty() && !m_shared->holding) {
        std::fputc('\n', m_streams.out);
        std::fflush(m_streams.out);
    }
    m_shared->statusLine.clear();
}

}  // namespace Vela::App
