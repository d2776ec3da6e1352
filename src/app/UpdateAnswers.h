#pragma once
// How `vela run` answers the update window's two questions — the prompt before a large update and
// the retry offer after a network error — from its flags and from whether someone sits at a
// terminal. Decisions only; pressing the buttons and reading the terminal happen elsewhere.

#include <optional>
#include <string_view>

namespace Vela::App {

struct AnswerPolicy {
    std::optional<bool> confirmUpdate{};  // --yes: true, --no: false, neither: unset
    long retries = 0;                   // --retry N: network errors answered with a retry
    std::optional<double> retryDelaySeconds{};  // --retry-delay S: the wait before each retry
    bool interactive = false;           // a person can answer on the terminal
};

enum class Reply {
    Confirm,  // press the confirm button
    Decline,  // press the cancel button, then stop: the update was declined
    Retry,    // press the retry button
    Ask,      // ask on the terminal, then take the typed answer
    GiveUp,   // stop: a network error without retries left
};

class UpdateAnswers {
public:
    explicit UpdateAnswers(AnswerPolicy policy) : m_policy(policy) {}

    // The prompt before a large update is shown.
    Reply OnUpdatePrompt() const;
    // The network error panel is shown; a retry answer uses one of the retries.
    Reply OnNetError();
    // A typed answer to a question that was asked: true for yes, false for no, nothing for text
    // that is neither (the question is asked again).
    static std::optional<bool> ParseYesNo(std::string_view line);

    bool Interactive() const { return m_policy.interactive; }
    bool HasUpdateAnswer() const { return m_policy.confirmUpdate.has_value(); }
    long RetriesUsed() const { return m_retriesUsed; }
    // The wait before the retry just answered: 1 s before the first, doubling, at most
    // kMaxRetryDelaySeconds, or the --retry-delay given. A server that is down is not asked again
    // and again within a few frames.
    double RetryDelaySeconds() const;
    static constexpr double kFirstRetryDelaySeconds = 1.0;
    static constexpr double kMaxRetryDelaySeconds = 30.0;
    long RetriesAllowed() const { return m_policy.retries; }

private:
    AnswerPolicy m_policy;
    long m_retriesUsed = 0;
};

}  // namespace Vela::App
