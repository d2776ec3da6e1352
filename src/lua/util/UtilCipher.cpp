/*
 * Computes MD5 digests of memory and files, and encrypts or decrypts text with DES, exchanging the
 * binary results as hex. The two public DES calls check the key first, then share Des, which runs
 * OpenSSL in either direction; Hex and HexValue convert at the edges. Failures come back as a
 * Result with a readable reason, and the fetched cipher is the only state kept between calls.
 */
#include "lua/util/UtilCipher.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/LogText.h"

namespace Qorvn::UtilCipher {

using Vela::Engine::Failure;
using Vela::Engine::Result;

namespace {

// Also the length of a DES key and of the CBC initialisation vector, which is why CheckKey uses
// it.
constexpr size_t kDesBlock = 8;
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Writes the high half of each byte first, so 0xAF becomes "af" or "AF" depending on `digits`.
std::string Hex(const unsigned char* bytes, size_t length, const char* digits) {
    std::string text(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

// Accepts both cases, so decryption takes lower-case hex too; -1 marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// DES-CBC from the legacy provider; null when OpenSSL has none.
const EVP_CIPHER* DesCbc() {
    // Runs once, even when several threads arrive together. A failed fetch is kept as well, so
    // later calls also get null.
    static const EVP_CIPHER* cipher = [] {
        // Loading "legacy" alone would hide the default provider; both are loaded and kept.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
        return EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    }();
    return cipher;
}

// Des hands OpenSSL a bare pointer without a length, so this check must come before it: a shorter
// key would be read past its end. Length is counted in bytes.
Result<void> CheckKey(std::string_view key) {
    if (key.size() != kDesBlock) return Failure{"the key must be 8 ASCII characters, got " + std::to_string(key.size()) + " bytes"};
    for (unsigned char c : key)
        if (c >= 0x80) return Failure{"the key must be 8 ASCII characters"};
    return {};
}

Result<std::string> Des(std::string_view input, std::string_view key, bool encrypt) {
    const EVP_CIPHER* cipher = DesCbc();
    if (!cipher) return Failure{"DES is not available in this OpenSSL"};
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, bytes, bytes, encrypt ? 1 : 0) != 1)
        return Failure{"cannot set up DES"};
    // Padding adds 1 to 8 bytes, so one extra block is enough: 5 bytes encrypt to 8, and 8 bytes
    // to 16.
    std::string output(input.size() + kDesBlock, '\0');
    int written = 0, last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    // The update must run first because the final call writes after its `written` bytes. When
    // decrypting, the final call checks the padding; a wrong key usually fails there but can pass
    // by chance.
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        return Failure{encrypt ? "encryption failed" : "the text does not decrypt with this key (bad padding)"};
    // Cuts the buffer to the bytes produced; decrypted text is shorter than its input because the
    // padding is gone.
    output.resize(static_cast<size_t>(written + last));
    return output;
}

}  // namespace

// Gives 32 lower-case digits, for empty input too.
std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return Hex(digest, length, kHexDigits);
}

Result<std::string> Md5FileHex(const std::filesystem::path& file) {
    const std::string shown = Vela::Engine::PathForLog(file);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{shown + ": " + std::strerror(errno)};
    struct stat info {};
    // A directory can be opened for reading, so the type is checked here. Asking the descriptor,
    // not the path, means the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure{shown + ": not a regular file"};
    }
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    // Large blocks: the hashing, not the reading, should set the pace.
    std::vector<unsigned char> buffer(1 << 20);
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            // The reason is copied before the close, which may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return Failure{shown + ": " + reason};
        }
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return Hex(digest, length, kHexDigits);
}

Result<std::string> DesEncryptHex(std::string_view plain, std::string_view key) {
    if (auto ok = CheckKey(key); !ok) return Failure{ok.Error()};
    auto cipher = Des(plain, key, true);
    if (!cipher) return cipher;
    // The hex is twice the padded length: 5 characters become one block and so 16 digits.
    return Hex(reinterpret_cast<const unsigned char*>(cipher->data()), cipher->size(), kUpperHexDigits);
}

Result<std::string> DesDecryptHex(std::string_view hex, std::string_view key) {
    if (auto ok = CheckKey(key); !ok) return Failure{ok.Error()};
    if (hex.size() % 2 != 0) return Failure{"the text has an odd number of hex digits (" + std::to_string(hex.size()) + ")"};
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
        // Names the first bad digit, counted from 0: "4G" fails at position 1.
        if (high < 0 || low < 0) return Failure{"the text is not hex (at position " + std::to_string(2 * i + (high < 0 ? 0 : 1)) + ")"};
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    // Encryption yields at least one block even for empty text, so empty input cannot be its
    // output and is refused.
    if (bytes.empty() || bytes.size() % kDesBlock != 0)
        return Failure{"the text is not a whole number of 8-byte blocks"};
    return Des(bytes, key, false);
}

}  // namespace Qorvn::UtilCipher
