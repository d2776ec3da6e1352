#pragma once
// Where `vela run` shows the resource check: on a terminal, one status line redrawn in place (a
// few times a second) and questions answered by a typed line, read without blocking the frame
// loop; otherwise plain lines, one per change of status.
//
// While the status line is on a terminal that the log shares, log lines would land in the middle
// of it; the console then takes over the log's console output and prints each log line above the
// status line.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/RunLog.h"
#include "app/UpdateView.h"

namespace Vela::App {

struct ConsoleStreams {
    std::FILE* out = stdout;  // the view
    int inputFd = 0;          // typed answers
    bool outIsTerminal = false;
    bool inputIsTerminal = false;
    bool logSharesTerminal = false;  // the log's console output (stderr) goes to the same terminal
    // The run's log, whose console lines the status line takes over on a shared terminal (with
    // their levels, and its --quiet); without one, the engine's console sink is taken over.
    RunLog* log = nullptr;

    // Standard output, input and error as they are.
    static ConsoleStreams Standard();
};

class UpdateConsole {
public:
    explicit UpdateConsole(ConsoleStreams streams);
    ~UpdateConsole();
    UpdateConsole(const UpdateConsole&) = delete;
    UpdateConsole& operator=(const UpdateConsole&) = delete;

    // Someone can answer questions: the view and the input are both a terminal.
    bool Interactive() const { return m_streams.outIsTerminal && m_streams.inputIsTerminal; }

    // Shows the state: on a terminal redrawn when it changed and at least `kRedrawSeconds` after
    // the last redraw (`now` in seconds of real time), at once with `force` (the last state before
    // the program ends); otherwise printed when the plain line changed, and during a download also
    // at every further tenth of the pass and at least every `kPlainProgressSeconds`.
    void Show(const UpdateSnapshot& state, double now, bool force = false);
    static constexpr double kRedrawSeconds = 0.2;
    static constexpr double kPlainProgressSeconds = 5.0;

    // Prints a question on a line of its own and holds the status line until it is answered.
    void Ask(std::string_view question);
    // A line typed since the last call, without its line end; nothing while none is complete.
    // `closed` turns true when the input ended (no answer will come).
    std::optional<std::string> PollLine(bool& closed);
    // Ends a question that will not be answered (the window closed it) and lets the status line back.
    void Withdraw();
    // Leaves the status line, so what is printed next starts on a line of its own.
    void EndLine();

private:
    struct Shared;
    ConsoleStreams m_streams;
    std::shared_ptr<Shared> m_shared;
    void ShowPlain(const UpdateSnapshot& state, double now);
    void PrintPlain(std::string line, double now);

    std::string m_lastPlain;
    double m_lastPlainAt = -1e9;
    int m_lastDecile = -1;  // tenths of the download pass printed so far
    double m_lastRedraw = -1e9;
    std::string m_input;
    bool m_inputClosed = false;
};

}  // namespace Vela::App
