#pragma once
// Login tokens: the login check over HTTP issues one for an account whose signature it has
// verified, and the game server's login takes only that token for that account. A token is the
// HMAC-SHA256 of the account under a key drawn at random when the server starts, so tokens die
// with the server and nothing secret is configured for them.

#include <array>
#include <string>
#include <string_view>

namespace Vela::DevServer {

class SessionTokens {
public:
    SessionTokens();  // draws the key

    // 64 lower-case hex digits.
    std::string Issue(std::string_view account) const;
    // Compared in constant time.
    bool Verify(std::string_view account, std::string_view token) const;

private:
    std::array<unsigned char, 32> m_key{};
};

}  // namespace Vela::DevServer
