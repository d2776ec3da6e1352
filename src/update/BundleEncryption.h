#pragma once
// Scrambles a bundle's bytes with a repeating key and marks the result with a 4-byte header, and
// undoes it. Data without the header passes through unchanged, so scrambled and plain bundles are
// read by the same call.
//
//   offset 0, 4 bytes: 4A DF 92 EB
//   offset 4, n bytes: byte i of the plain data XOR key[i mod 15]
//
// This hides bundle contents from casual inspection; it is no encryption (the key repeats, and the
// operation is its own inverse). The key is the setting "BundleScrambleKey" (docs/settings.md);
// there is no built-in one. While it is not set, making or reading scrambled data fails with an
// error naming the setting; plain data still passes through Decrypt.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

#include "update/ByteArray.h"

namespace Vela {

class BundleEncryption {
public:
    static constexpr std::array<std::uint8_t, 4> kHeader = {0x4A, 0xDF, 0x92, 0xEB};
    static constexpr std::size_t kKeyLength = 15;
    // Payloads are counted in signed 32 bits by the readers of scrambled bundles.
    static constexpr std::uint64_t kMaxPayloadBytes = 2'147'483'647;

    // The header followed by `bytes` scrambled; `bytes` is scrambled in place on the way. Without
    // a key: empty, `bytes` untouched, an error logged.
    static ByteArray Encrypt(std::span<std::uint8_t> bytes);
    // The plain bytes of scrambled input (longer than the header and starting with it), or a copy
    // of the input when it is not scrambled. Empty with an error logged when the payload is larger
    // than kMaxPayloadBytes ("File size error") or scrambled input meets no key.
    static ByteArray Decrypt(ByteView bytes);
    // Replaces the file's content with its scrambled form, through a temporary file renamed over
    // it, so a failure at any point leaves the old content. False, with an error logged, on failure.
    static bool EncryptFile(const std::filesystem::path& path);
};

}  // namespace Vela
