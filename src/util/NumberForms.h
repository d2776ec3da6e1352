#pragma once
// The number forms configuration text may hold (docs/utilities.md lists them), parsed without
// locale and without allocating. The text must be the number alone: callers trim first.
//
//   integer  [+|-]digits                     ASCII digits; the value must fit the type
//   float    [+|-](digits[.digits] | .digits)[(e|E)[+|-]digits]
//
// Refused: an empty text, inner or surrounding white space, hexadecimal, thousands separators,
// "inf", "nan", and values the type cannot hold (an integer beyond its range, a float beyond
// ±3.4028235e38). A float too small for the type becomes 0 (or the nearest subnormal).

#include <cstdint>
#include <optional>
#include <string_view>

namespace Vela::Tool {

// Inline: the integer lists call it once per part.
inline std::optional<std::int32_t> ParseInt32(std::string_view text) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    if (at == text.size()) return std::nullopt;
    // One pass: leading zeros are skipped, and more than ten digits are out of range anyway.
    while (at + 1 < text.size() && text[at] == '0') ++at;
    if (text.size() - at > 10) return std::nullopt;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}
// "-0" is 0; any other negative value is out of range.
std::optional<std::uint64_t> ParseUInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace Vela::Tool
