/*
 * Walks the text once, rebuilding each code point from its bytes, and fails at the first bad
 * sequence; empty text passes.
 */
#pragma once
// Strict UTF-8 validation, as protobuf requires of proto3 string fields: no overlong forms, no
// surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>

namespace Vela::LuaPb {

inline bool IsValidUtf8(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    const auto* end = p + size;
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        // The smallest code point that needs this many bytes; a lower one is an overlong form.
        std::uint32_t lowest;
        std::uint32_t code;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, lowest = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, lowest = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, lowest = 0x10000, code = lead & 0x07;
        } else {
            // A continuation byte with no lead before it, or a lead of 0xF8 and above.
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // C0 80 gives 0, which is below 0x80, and ED A0 80 gives 0xD800: both fail here.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

}  // namespace Vela::LuaPb
