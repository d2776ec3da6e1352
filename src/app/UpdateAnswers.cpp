/*
 * Picks each reply from the policy's flags and the number of retries used so far. OnNetError
 * counts a retry as it grants it, so RetryDelaySeconds is meant to be read after it.
 */
#include "app/UpdateAnswers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Vela::App {

Reply UpdateAnswers::OnUpdatePrompt() const {
    if (m_policy.confirmUpdate) return *m_policy.confirmUpdate ? Reply::Confirm : Reply::Decline;
    // Nobody to ask: declining is the safe answer, since an update may be large.
    return m_policy.interactive ? Reply::Ask : Reply::Decline;
}

Reply UpdateAnswers::OnNetError() {
    // The automatic retries go first; a person is asked only once they are used up.
    if (m_retriesUsed < m_policy.retries) {
        ++m_retriesUsed;
        return Reply::Retry;
    }
    return m_policy.interactive ? Reply::Ask : Reply::GiveUp;
}

double UpdateAnswers::RetryDelaySeconds() const {
    if (m_policy.retryDelaySeconds) return *m_policy.retryDelaySeconds;
    double delay = kFirstRetryDelaySeconds;
    // Doubles once for each retry after the first: the third waits 4 s, and the sixth would reach
    // 32 s, which min cuts to 30.
    for (long i = 1; i < m_retriesUsed && delay < kMaxRetryDelaySeconds; ++i) delay *= 2;
    return std::min(delay, kMaxRetryDelaySeconds);
}

std::optional<bool> UpdateAnswers::ParseYesNo(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    std::string word(line);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "y" || word == "yes") return true;
    if (word == "n" || word == "no") return false;
    return std::nullopt;
}

}  // namespace Vela::App
