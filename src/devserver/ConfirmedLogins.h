#pragma once
// The logins the login check over HTTP has confirmed: account -> token. The game server's login
// takes an account only with the token confirmed for it while this server runs, so no login
// reaches a role without a signed check first. The check either confirms the token the client
// brings (the store SDK's) or, without one, issues a random one.
//
// The HTTP workers confirm and the game server's thread checks: one lock guards the map.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vela::DevServer {

class ConfirmedLogins {
public:
    static constexpr std::size_t kMaxAccounts = 100000;

    // The token now confirmed for `account` (`token`, or a new one of 64 hex digits when it is
    // empty); empty when kMaxAccounts other accounts are confirmed already. A later confirmation
    // of the same account replaces the earlier token.
    std::optional<std::string> Confirm(std::string_view account, std::string_view token);
    // Compared in constant time.
    bool Matches(std::string_view account, std::string_view token) const;

private:
    mutable std::mutex m_lock;  // guards m_tokens
    std::unordered_map<std::string, std::string> m_tokens;
};

}  // namespace Vela::DevServer
