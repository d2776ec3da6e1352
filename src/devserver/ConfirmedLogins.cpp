/*
 * Keeps one login token per account: Confirm stores it and Matches compares against it, both under
 * the same lock. A token the caller brings is kept as it is, and an empty one is replaced by
 * random hex digits.
 */
#include "devserver/ConfirmedLogins.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace Vela::DevServer {

namespace {

std::string RandomToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a login token");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High half first: byte 0xAF becomes "af", so 32 bytes give 64 digits.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

}  // namespace

std::optional<std::string> ConfirmedLogins::Confirm(std::string_view account, std::string_view token) {
    std::string confirmed = token.empty() ? RandomToken() : std::string(token);
    std::lock_guard lock(m_lock);
    auto found = m_tokens.find(std::string(account));
    if (found != m_tokens.end()) {
        found->second = confirmed;
    } else {
        // Checked for new accounts only: with 100000 stored, a known account can still replace its
        // token.
        if (m_tokens.size() >= kMaxAccounts) return std::nullopt;
        m_tokens.emplace(std::string(account), confirmed);
    }
    return confirmed;
}

bool ConfirmedLogins::Matches(std::string_view account, std::string_view token) const {
    std::lock_guard lock(m_lock);
    auto found = m_tokens.find(std::string(account));
    if (found == m_tokens.end() || token.empty()) return false;
    const std::string& expected = found->second;
    // The lengths must agree first, because CRYPTO_memcmp reads the same number of bytes from
    // both.
    return token.size() == expected.size() && CRYPTO_memcmp(token.data(), expected.data(), token.size()) == 0;
}

}  // namespace Vela::DevServer
