/*
 * Watches the update window by looking for its buttons after each frame and answers its questions
 * with simulated mouse clicks. AfterFrame finds the question on show, OnQuestion takes a reply
 * from the policy or asks on the console, TakeTypedAnswer turns a typed line into a reply, and
 * Apply carries the reply out through Press or Stop. A click is spread over two calls of
 * FramedClick::BeforeFrame, so an answer takes effect some frames after it was chosen. Once Stop
 * has set an outcome, AfterFrame does nothing more.
 */
#include "app/UpdateMonitor.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputDriver.h"
#include "update/ResCheckData.h"

namespace Vela::App {

// Only arms the click; the input is not touched before the next BeforeFrame.
void FramedClick::Start(glm::vec2 point) {
    m_point = point;
    m_step = Step::Press;
}

// Press and release fall in separate calls, so the frame between them sees the button held down.
// Done in one call, no frame would.
void FramedClick::BeforeFrame() {
    switch (m_step) {
        case Step::Idle:
            return;
        case Step::Press:
            Engine::Input::SetMousePosition(m_point);
            Engine::Input::SetMouseButton(0, true);
            m_step = Step::Release;
            return;
        case Step::Release:
            Engine::Input::SetMouseButton(0, false);
            m_step = Step::Idle;
            return;
    }
}

UpdateMonitor::UpdateMonitor(const Scence::Launch::ResCheckData& info, AnswerPolicy policy, UpdateConsole& console)
    : m_info(info), m_answers(policy), m_console(console) {}

// A run still in the Running state gives 0: nothing was declined and no network error ended it.
int UpdateMonitor::ExitCode() const {
    switch (m_outcome) {
        case Outcome::Running: return 0;
        case Outcome::Declined: return kExitDeclined;
        case Outcome::NetworkError: return kExitNetworkError;
    }
    return 0;
}

void UpdateMonitor::AfterFrame(double now) {
    if (m_outcome != Outcome::Running) return;
    const bool prompt = static_cast<bool>(Engine::SceneObject::Find(kConfirmButton));
    // The confirm button is tested first, so the update question wins if both buttons are up.
    const Question shown = prompt ? Question::Update
                           : Engine::SceneObject::Find(kRetryButton) ? Question::Retry
                                                                     : Question::None;
    // A decline ends the run only once its click has been played and the confirm button is gone,
    // so the window has had its chance to record the answer before the message is chosen.
    if (m_declined && !prompt && !m_click.Busy()) {
        Stop(Outcome::Declined, m_info.v_UpDataBasicResChoose == 1
                                    ? "vela run: the update was declined; nothing was downloaded"
                                    : "vela run: the update was declined, but the window did not take the answer");
        return;
    }
    if (m_asking != Question::None) {
        if (shown == m_asking) {
            TakeTypedAnswer();
        } else {
            // The window closed the question itself; the typed answer has nothing to go to.
            m_asking = Question::None;
            m_console.Withdraw();
        }
    } else if (shown == Question::None) {
        // Forgets the last answer, so the same question is answered at once when it comes up
        // again.
        m_answered = Question::None;
    } else if (!m_click.Busy()) {
        // A window may stay up for some frames after the click; m_answered keeps the same question
        // from being answered twice meanwhile.
        if (m_answered != shown) {
            OnQuestion(shown);
        } else if (++m_framesSinceAnswer > kAnswerFrames) {
            // Still up long after the answer: asked again (another network error), or the click
            // missed; either way it wants an answer.
            m_answered = Question::None;
            // Goes through the policy again, so a network error may use up another retry here.
            OnQuestion(shown);
        }
    }
    // No status is drawn while a typed answer is awaited, nor after Stop, which has already ended
    // the status line.
    if (m_outcome == Outcome::Running && m_asking == Question::None) m_console.Show(ReadUpdateState(m_info), now);
}

// Called once per question, because OnNetError counts the retry it grants. Typed answers go from
// TakeTypedAnswer straight to Apply and so use none of the --retry count.
void UpdateMonitor::OnQuestion(Question question) {
    const Reply reply = question == Question::Update ? m_answers.OnUpdatePrompt() : m_answers.OnNetError();
    if (reply != Reply::Ask) {
        Apply(question, reply);
        return;
    }
    m_asking = question;
    if (question == Question::Update) {
        m_console.Ask("The update needs " + FormatMegabytes(m_info.v_NeedDownSize) + " MB. Download it? [y/n] ");
    } else {
        m_console.Ask("Network error (" + PrintableText(m_info.v_ForceReflash_WinResCheck_Tips_Content, 120) +
                      "). Retry? [y/n] ");
    }
}

void UpdateMonitor::Apply(Question question, Reply reply) {
    const std::string size = FormatMegabytes(m_info.v_NeedDownSize) + " MB";
    switch (reply) {
        case Reply::Confirm:
            Engine::Log::Info("vela run: downloading the update of " + size);
            Press(question, kConfirmButton);
            return;
        case Reply::Decline:
            // With neither a flag nor a terminal the decline is a default and not a choice, so the
            // log tells how to accept the update.
            if (!m_answers.Interactive() && !m_answers.HasUpdateAnswer())
                Engine::Log::Error("vela run: the update of " + size +
                                   " needs an answer and nobody can give one here; declining it. Pass --yes to "
                                   "download it");
            // The run does not stop here: AfterFrame waits until the click has been played. Only
            // when there is no button to press is there nothing to wait for.
            m_declined = Press(question, kCancelButton);
            if (!m_declined) Stop(Outcome::Declined, "vela run: the update could not be declined");
            return;
        case Reply::Retry:
            Engine::Log::Warning("vela run: network error; retrying" +
                                 (m_answers.RetriesAllowed() > 0 ? " (" + std::to_string(m_answers.RetriesUsed()) +
                                                                       " of " +
                                                                       std::to_string(m_answers.RetriesAllowed()) + ")"
                                                                 : std::string()));
            if (!Press(question, kRetryButton)) Stop(Outcome::NetworkError, "vela run: network error; the retry failed");
            return;
        case Reply::GiveUp: {
            std::string message = "vela run: network error (" +
                                  PrintableText(m_info.v_ForceReflash_WinResCheck_Tips_Content, 120) + ")";
            if (!m_info.NetErrorReason().empty()) message += ": " + PrintableText(m_info.NetErrorReason(), 300);
            // With --retry 3 used up, the message ends in "after 3 retries"; with no retries
            // allowed and nobody at a terminal, it names the flag instead.
            if (question == Question::Retry && m_answers.RetriesAllowed() > 0)
                message += " after " + std::to_string(m_answers.RetriesUsed()) + " retries";
            else if (!m_answers.Interactive())
                message += "; pass --retry N to retry up to N times";
            Stop(Outcome::NetworkError, message);
            return;
        }
        // OnQuestion deals with Ask before it calls Apply, so there is nothing to do here.
        case Reply::Ask:
            return;
    }
}

// Looks the button up afresh and aims at its present centre. The answer is recorded only when a
// click was started; after a false the question still counts as unanswered.
bool UpdateMonitor::Press(Question question, std::string_view buttonName) {
    Engine::Ref<Engine::SceneObject> button = Engine::SceneObject::Find(buttonName);
    if (!button) {
        Engine::Log::Error("vela run: the update window has no active button " + Engine::QuotedForLog(buttonName));
        return false;
    }
    m_click.Start(Engine::InputDriver::ScreenCentre(*button));
    m_answered = question;
    m_framesSinceAnswer = 0;
    return true;
}

void UpdateMonitor::TakeTypedAnswer() {
    bool closed = false;
    std::optional<std::string> line = m_console.PollLine(closed);
    std::optional<bool> yes;
    if (line) {
        yes = UpdateAnswers::ParseYesNo(*line);
        if (!yes) {
            // PollLine let the status line back when it returned the text; asking again holds it
            // once more. m_asking is unchanged, so the next frame polls for another line.
            m_console.Ask("Please answer y or n: ");
            return;
        }
    } else if (closed) {
        yes = false;  // the input ended: no answer will come
    } else {
        return;
    }
    // Kept in a local, since m_asking is cleared to end the wait before the reply is applied. A
    // closed input acts as a typed "n": it declines the update or gives up on the retry.
    const Question question = m_asking;
    m_asking = Question::None;
    if (question == Question::Update) Apply(question, *yes ? Reply::Confirm : Reply::Decline);
    else Apply(question, *yes ? Reply::Retry : Reply::GiveUp);
}

void UpdateMonitor::Stop(Outcome outcome, const std::string& message) {
    m_outcome = outcome;
    // Comes before the log call, so that the message does not land on the status line.
    m_console.EndLine();
    Engine::Log::Error(message);
}

}  // namespace Vela::App
