#pragma once
// The resource check as `vela run` follows it, frame by frame: shows the update window's state on
// the console and answers the window's questions the way a player would, by clicking its buttons
// through the engine's injected pointer input (a press in one frame, the release in the next).
//
// The questions are read off the scene: the prompt is up while its confirm button is active, the
// error panel while its retry button is. The objects are found by name (kConfirmButton, ...).

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "app/UpdateAnswers.h"
#include "app/UpdateConsole.h"

namespace Vela::Scence::Launch {
class ResCheckData;
}

namespace Vela::App {

// The update window's buttons, by object name.
inline constexpr std::string_view kConfirmButton = "UpdateConfirm";
inline constexpr std::string_view kCancelButton = "UpdateCancel";
inline constexpr std::string_view kRetryButton = "NetRetry";

// A mouse click spread over two frames of the caller's loop, so the loop keeps its own pace and
// frame count: the press goes in before one frame, the release before the next.
class FramedClick {
public:
    void Start(glm::vec2 point);
    // Before each frame: applies the press or the release that is due.
    void BeforeFrame();
    bool Busy() const { return m_step != Step::Idle; }

private:
    enum class Step { Idle, Press, Release };
    Step m_step = Step::Idle;
    glm::vec2 m_point{0.0f};
};

class UpdateMonitor {
public:
    enum class Outcome { Running, Declined, NetworkError, SandboxUnwritable };

    UpdateMonitor(const Scence::Launch::ResCheckData& info, AnswerPolicy policy, UpdateConsole& console);

    void BeforeFrame() { m_click.BeforeFrame(); }
    // After each frame: answers what the window asks and shows the state (`now`: real seconds).
    void AfterFrame(double now);

    Outcome Result() const { return m_outcome; }
    // The exit code of `vela run` for the outcome (0 while running).
    int ExitCode() const;
    static constexpr int kExitSandboxUnwritable = 1;
    static constexpr int kExitDeclined = 3;
    static constexpr int kExitNetworkError = 4;
    static constexpr int kExitUnanswered = 5;

    // The window shows a question that has not been answered yet (typed, or a retry waiting for
    // its delay): a run that stops now ends without the answer.
    bool QuestionUnanswered() const;
    // At the end of the run: shows the last state at once, so the final tip (a decline's
    // "更新失败！" too) is printed before the program ends, and logs why the monitor stopped the
    // run (if it did) as the last line.
    void Finish(double now);

    // Frames a shown question may stay up after its answer was clicked before it counts as asked
    // again (the window may show the error panel again within the frame of the retry).
    static constexpr int kAnswerFrames = 30;

private:
    enum class Question { None, Update, Retry };

    void OnQuestion(Question question);
    void Apply(Question question, Reply reply);
    bool Press(Question question, std::string_view buttonName);
    void TakeTypedAnswer();
    void Stop(Outcome outcome, const std::string& message);

    bool StopWhenSandboxUnwritable();

    const Scence::Launch::ResCheckData& m_info;
    UpdateAnswers m_answers;
    UpdateConsole& m_console;
    FramedClick m_click;
    Outcome m_outcome = Outcome::Running;
    Question m_asking = Question::None;     // asked on the terminal, no answer yet
    Question m_answered = Question::None;   // clicked an answer, the panel has not gone yet
    int m_framesSinceAnswer = 0;
    bool m_declined = false;
    Question m_shown = Question::None;      // what the window shows after the last frame
    double m_now = 0;
    std::optional<double> m_retryAt;        // an automatic retry waits for this moment
    std::string m_stopMessage;              // why the run stopped, logged by Finish
};

}  // namespace Vela::App
