#include "app/UpdateMonitor.h"

#include <cstdio>

#include "app/SandboxProbe.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputDriver.h"
#include "update/ResCheckData.h"

namespace Vela::App {
namespace {

// "1 s", "2.5 s".
std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

void FramedClick::Start(glm::vec2 point) {
    m_point = point;
    m_step = Step::Press;
}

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

int UpdateMonitor::ExitCode() const {
    switch (m_outcome) {
        case Outcome::Running: return 0;
        case Outcome::Declined: return kExitDeclined;
        case Outcome::NetworkError: return kExitNetworkError;
        case Outcome::SandboxUnwritable: return kExitSandboxUnwritable;
    }
    return 0;
}

bool UpdateMonitor::QuestionUnanswered() const {
    if (m_outcome != Outcome::Running) return false;
    return m_asking != Question::None || m_retryAt || (m_shown != Question::None && m_answered != m_shown);
}

void UpdateMonitor::Finish(double now) {
    if (m_asking == Question::None) m_console.Show(ReadUpdateState(m_info), now, true);
    m_console.EndLine();
    if (m_stopMessage.empty()) return;
    Engine::Log::Error(m_stopMessage);
    m_stopMessage.clear();
}

void UpdateMonitor::AfterFrame(double now) {
    if (m_outcome != Outcome::Running) return;
    m_now = now;
    const bool prompt = static_cast<bool>(Engine::SceneObject::Find(kConfirmButton));
    const Question shown = prompt ? Question::Update
                           : Engine::SceneObject::Find(kRetryButton) ? Question::Retry
                                                                     : Question::None;
    m_shown = shown;
    if (m_retryAt) {
        if (shown != Question::Retry) {
            m_retryAt.reset();  // the window closed the panel itself
        } else if (now >= *m_retryAt) {
            m_retryAt.reset();
            if (!Press(Question::Retry, kRetryButton))
                Stop(Outcome::NetworkError, "vela run: network error; the retry failed");
        }
        if (m_outcome == Outcome::Running) m_console.Show(ReadUpdateState(m_info), now);
        return;
    }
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
        m_answered = Question::None;
    } else if (!m_click.Busy()) {
        if (m_answered != shown) {
            OnQuestion(shown);
        } else if (++m_framesSinceAnswer > kAnswerFrames) {
            // Still up long after the answer: asked again (another network error), or the click
            // missed; either way it wants an answer.
            m_answered = Question::None;
            OnQuestion(shown);
        }
    }
    if (m_outcome == Outcome::Running && m_asking == Question::None) m_console.Show(ReadUpdateState(m_info), now);
}

void UpdateMonitor::OnQuestion(Question question) {
    if (question == Question::Retry && StopWhenSandboxUnwritable()) return;
    const Reply reply = question == Question::Update ? m_answers.OnUpdatePrompt() : m_answers.OnNetError();
    if (reply == Reply::Retry) {
        // An automatic retry waits, so a server that is down is not asked again at once.
        const double delay = m_answers.RetryDelaySeconds();
        Engine::Log::Warning("vela run: network error; retrying in " + FormatSeconds(delay) + " (" +
                             std::to_string(m_answers.RetriesUsed()) + " of " +
                             std::to_string(m_answers.RetriesAllowed()) + ")");
        m_retryAt = m_now + delay;
        return;
    }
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
            if (!m_answers.Interactive() && !m_answers.HasUpdateAnswer())
                Engine::Log::Error("vela run: the update of " + size +
                                   " needs an answer and nobody can give one here; declining it. Pass --yes to "
                                   "download it");
            m_declined = Press(question, kCancelButton);
            if (!m_declined) Stop(Outcome::Declined, "vela run: the update could not be declined");
            return;
        case Reply::Retry:
            Engine::Log::Warning("vela run: network error; retrying");
            if (!Press(question, kRetryButton)) Stop(Outcome::NetworkError, "vela run: network error; the retry failed");
            return;
        case Reply::GiveUp: {
            std::string message = "vela run: network error (" +
                                  PrintableText(m_info.v_ForceReflash_WinResCheck_Tips_Content, 120) + ")";
            if (!m_info.NetErrorReason().empty()) message += ": " + PrintableText(m_info.NetErrorReason(), 300);
            if (question == Question::Retry && m_answers.RetriesAllowed() > 0)
                message += " after " + std::to_string(m_answers.RetriesUsed()) + " retries";
            else if (!m_answers.Interactive())
                message += "; pass --retry N to retry up to N times";
            Stop(Outcome::NetworkError, message);
            return;
        }
        case Reply::Ask:
            return;
    }
}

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
            m_console.Ask("Please answer y or n: ");
            return;
        }
    } else if (closed) {
        yes = false;  // the input ended: no answer will come
    } else {
        return;
    }
    const Question question = m_asking;
    m_asking = Question::None;
    if (question == Question::Update) Apply(question, *yes ? Reply::Confirm : Reply::Decline);
    else Apply(question, *yes ? Reply::Retry : Reply::GiveUp);
}

// The check raises its network event for a sandbox that cannot be written too; the console names
// the real cause, and a retry would fail the same way.
bool UpdateMonitor::StopWhenSandboxUnwritable() {
    const std::filesystem::path sandbox = Engine::Application::SandboxPath();
    std::error_code missing;
    if (sandbox.empty() || !std::filesystem::exists(std::filesystem::symlink_status(sandbox, missing))) return false;
    const std::optional<std::string> problem = SandboxWriteProblem(sandbox);
    if (!problem) return false;
    Stop(Outcome::SandboxUnwritable, "vela run: the sandbox " + Engine::PathForLog(sandbox) +
                                         " cannot be written (" + *problem + "); the update cannot be stored");
    return true;
}

void UpdateMonitor::Stop(Outcome outcome, const std::string& message) {
    m_outcome = outcome;
    // The window's last tip now ("更新失败！" after a decline); the reason waits for Finish, so it
    // is the run's last line.
    m_console.Show(ReadUpdateState(m_info), m_now, true);
    m_console.EndLine();
    m_stopMessage = message;
}

}  // namespace Vela::App
