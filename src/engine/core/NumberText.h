#pragma once
// Numbers typed by people (command-line options, settings values) in plain decimal only. Other
// forms that general-purpose parsers take quietly — "0x10", "1e3", "+5", " 5", "5s", "inf", "nan" —
// are refused, so a typo never turns into a surprising value or into "no limit".
//
// A failure's message says what was expected and echoes the text (escaped, see LogText.h); the
// caller puts the name of the option or setting in front of it.

#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/core/Result.h"

namespace Vela::Engine {

// ASCII digits, with a leading "-" only when `min` is negative; the value must lie in [min, max].
Result<std::int64_t> ParseDecimalInteger(std::string_view text,
                                         std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                         std::int64_t max = std::numeric_limits<std::int64_t>::max());

// ASCII digits, optionally followed by "." and more digits ("3", "0.25"); never negative, always
// finite, at most `max`.
Result<double> ParseDecimalReal(std::string_view text, double max = std::numeric_limits<double>::max());

}  // namespace Vela::Engine
