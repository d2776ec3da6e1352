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

std::optional<std::int32_t> ParseInt32(std::string_view text);
// "-0" is 0; any other negative value is out of range.
std::optional<std::uint64_t> ParseUInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace Vela::Tool
