#pragma once
// Byte scrambling and encryption that the framework offers to its callers; the connection itself
// applies neither.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Core::Net {

class SocketEncryption {
public:
    static constexpr std::string_view kTypeName = "SocketEncryption";
    static constexpr std::size_t kTableSize = 255;

    // XORs every byte of `bytes`, in place, with byte `keyIndex` of the table, and returns it. An
    // index outside 0..254 throws std::out_of_range; no table set throws std::logic_error naming
    // the setting (there is no built-in table).
    static std::vector<std::uint8_t>& DecryptXor(std::vector<std::uint8_t>& bytes, int keyIndex);
    // AES in CFB mode with 128-bit feedback over the PKCS#7-padded `data`. The key is 16, 24 or
    // 32 bytes and the iv 16; other lengths throw std::invalid_argument.
    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv);

    // The table, from the setting "SocketXorTable" (510 hexadecimal digits); none clears it.
    static void SetTable(std::optional<std::array<std::uint8_t, kTableSize>> table);
    // The table the setting's text names, or none when it is not 510 hexadecimal digits.
    static std::optional<std::array<std::uint8_t, kTableSize>> ParseTable(std::string_view hex);
};

}  // namespace Core::Net
