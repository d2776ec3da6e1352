/*
 * Derives tokens from the account and the object's random key. Nothing is stored per account:
 * Verify works the token out again, so both calls only read the key.
 */
#include "devserver/SessionTokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace Vela::DevServer {

SessionTokens::SessionTokens() {
    // RAND_bytes returns 1 on success; any other result stops construction, so no object exists
    // without a drawn key.
    if (RAND_bytes(m_key.data(), static_cast<int>(m_key.size())) != 1)
        throw std::runtime_error("no random bytes for the session key");
}

std::string SessionTokens::Issue(std::string_view account) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), m_key.data(), static_cast<int>(m_key.size()),
         reinterpret_cast<const unsigned char*>(account.data()), account.size(), digest, &size);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High four bits first: byte 0xAF becomes "af".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool SessionTokens::Verify(std::string_view account, std::string_view token) const {
    const std::string expected = Issue(account);
    // The lengths must match first, because CRYPTO_memcmp reads that many bytes from both sides.
    return token.size() == expected.size() && CRYPTO_memcmp(token.data(), expected.data(), token.size()) == 0;
}

}  // namespace Vela::DevServer
