/*
 * Converts text between UTF-8 bytes and code points. The decoder takes ASCII bytes directly and
 * hands every other lead byte to a validator, which answers with the sequence's length or 0; on 0
 * it writes one replacement character and moves on a single byte, so decoding picks up again at
 * the very next byte. The encoder chooses one to four bytes by the size of the value.
 */
#include "engine/ui/text/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace Vela::Engine {

namespace {

// Length of the well-formed sequence at `i`, or 0 when the byte there does not start one.
std::size_t SequenceAt(std::string_view text, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length;
    char32_t value;
    // The smallest value that needs this many bytes: C0 80 would decode to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Six more bits from each continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text, std::size_t maxCharacters, bool* cut) {
    std::vector<char32_t> out;
    DecodeUtf8(text, maxCharacters, out, cut);
    return out;
}

void DecodeUtf8(std::string_view text, std::size_t maxCharacters, std::vector<char32_t>& out, bool* cut) {
    // At most one code point per byte: written in place, then cut to what was decoded.
    const std::size_t most = std::min(text.size(), maxCharacters);
    out.resize(most);
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < most) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            out[count++] = lead;
            ++i;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = SequenceAt(text, i, value);
        out[count++] = length == 0 ? kReplacementCharacter : value;
        i += length == 0 ? 1 : length;
    }
    out.resize(count);
    // Input is left only when the cap ended the loop: "abc" with a cap of 2 stops at i = 2 of 3.
    if (cut) *cut = i < text.size();
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace Vela::Engine
