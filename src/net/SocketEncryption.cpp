/*
 * Offers two independent transforms: an XOR with one byte picked from a configured table, and
 * AES-CFB encryption through OpenSSL. DecryptXor depends on shared state: it uses the table given
 * to SetTable, or fills it from the settings through ParseTable when there is none. Encrypt keeps
 * nothing between calls and needs no lock.
 */
#include "net/SocketEncryption.h"

#include "registry/AppConst.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Core::Net {
namespace {

// Guards `Table()`: set at start (or by tests), read by whichever thread scrambles.
std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::array<std::uint8_t, SocketEncryption::kTableSize>>& Table() {
    static std::optional<std::array<std::uint8_t, SocketEncryption::kTableSize>> table;
    return table;
}

// Returns -1 for a character that is not a hexadecimal digit, which ParseTable relies on to reject
// the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key length alone selects the AES variant; a null result is how Encrypt recognises a length
// it must refuse.
const EVP_CIPHER* CfbCipher(std::size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_cfb128();
        case 24: return EVP_aes_192_cfb128();
        case 32: return EVP_aes_256_cfb128();
        default: return nullptr;
    }
}

}  // namespace

std::vector<std::uint8_t>& SocketEncryption::DecryptXor(std::vector<std::uint8_t>& bytes, int keyIndex) {
    if (keyIndex < 0 || keyIndex >= static_cast<int>(kTableSize))
        throw std::out_of_range("SocketEncryption.DecryptXor: key index " + std::to_string(keyIndex) +
                                " is outside 0..254");
    std::uint8_t key;
    {
        // The lock covers the lazy load and the read together, so a concurrent SetTable cannot
        // clear the table between them. Just the one key byte is copied out, and the XOR over the
        // data runs unlocked.
        std::lock_guard lock(TableMutex());
        // Unless set explicitly, from the settings (read once they are loaded, at the first use).
        if (!Table()) Table() = ParseTable(Vela::AppConst::CurrentSettings().socketXorTable);
        if (!Table()) throw std::logic_error("SocketEncryption.DecryptXor: the setting SocketXorTable is not set");
        key = (*Table())[static_cast<std::size_t>(keyIndex)];
    }
    // XOR undoes itself, so a second call with the same index restores the data: 0x5A with key
    // byte 0x0F gives 0x55, and 0x55 gives 0x5A again.
    for (std::uint8_t& b : bytes) b ^= key;
    return bytes;
}

std::vector<std::uint8_t> SocketEncryption::Encrypt(std::span<const std::uint8_t> data,
                                                     std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> iv) {
    constexpr std::size_t kBlock = 16;
    const EVP_CIPHER* cipher = CfbCipher(key.size());
    if (!cipher) throw std::invalid_argument("SocketEncryption.Encrypt: the key must be 16, 24 or 32 bytes");
    if (iv.size() != kBlock) throw std::invalid_argument("SocketEncryption.Encrypt: the iv must be 16 bytes");

    // CFB needs no padding, but the peer expects whole PKCS#7-padded blocks.
    std::vector<std::uint8_t> plain(data.begin(), data.end());
    // The pad is 1 to 16 bytes and never 0: 20 bytes get 12 more, while 16 bytes get a full block
    // of 16. The receiver can therefore always read the pad length from the last byte.
    const std::size_t pad = kBlock - plain.size() % kBlock;
    plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));

    // The smart pointer frees the context on the throwing path below as well as on return.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The spare block is headroom for the cipher calls; the resize below cuts the buffer to the
    // bytes actually written.
    std::vector<std::uint8_t> out(plain.size() + kBlock);
    int written = 0;
    int last = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        throw std::runtime_error("SocketEncryption.Encrypt: the cipher failed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// Passing none does not switch DecryptXor off: its next call with a valid index parses the
// settings again.
void SocketEncryption::SetTable(std::optional<std::array<std::uint8_t, kTableSize>> table) {
    std::lock_guard lock(TableMutex());
    Table() = table;
}

std::optional<std::array<std::uint8_t, SocketEncryption::kTableSize>> SocketEncryption::ParseTable(std::string_view hex) {
    // Checking the exact length first keeps both index expressions in the loop within the text.
    if (hex.size() != kTableSize * 2) return std::nullopt;
    std::array<std::uint8_t, kTableSize> table{};
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit of a pair is the high half: "1f" gives 1 * 16 + 15 = 31.
        table[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return table;
}

}  // namespace Core::Net
