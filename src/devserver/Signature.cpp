/*
 * Builds the text to be signed from the parameters, hashes it with MD5 and compares the result
 * with the signature given.
 */
#include "devserver/Signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace Vela::DevServer {

std::string Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string SignedText(const QueryParameters& parameters, std::string_view key) {
    QueryParameters sorted;
    for (const auto& parameter : parameters)
        if (parameter.first != "sign") sorted.push_back(parameter);
    // The stable sort keeps repeated names in the order they arrived, so the text is the same on
    // every run.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    // Each pair brings its own "&": b=2 and a=1 give "a=1&b=2&key=KEY", and no parameters give
    // just "key=KEY".
    for (const auto& [name, value] : sorted) text += name + "=" + value + "&";
    text += "key=";
    text += key;
    return text;
}

bool SignatureMatches(const QueryParameters& parameters, std::string_view key, std::string_view sign) {
    const std::string expected = Md5Hex(SignedText(parameters, key));
    if (sign.size() != expected.size()) return false;
    std::string lowered(sign);
    // Md5Hex writes lower case, so an upper-case signature is lowered before the byte comparison.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return CRYPTO_memcmp(lowered.data(), expected.data(), expected.size()) == 0;
}

}  // namespace Vela::DevServer
