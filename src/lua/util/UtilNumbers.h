#pragma once
// The number conversions of the scripts' `Util.Int`, `Util.Long` and `Util.Float`: any value a
// script hands over, as the platform's standard conversion takes it. Nil is 0, a boolean 0 or 1, a
// number is rounded to the nearest integer (halves to even), a text is a whole number in decimal
// (white space around it and a sign allowed; a real number in decimal or exponent form for
// floats). Anything else, a value out of range and a non-finite number are failures that say why.

#include <cstdint>

#include "engine/core/FieldValue.h"
#include "engine/core/Result.h"

namespace Qorvn::UtilNumbers {

Vela::Engine::Result<std::int64_t> ToInteger(const Vela::Engine::FieldValue& value, std::int64_t min, std::int64_t max);
Vela::Engine::Result<float> ToFloat(const Vela::Engine::FieldValue& value);
// `value` rounded to 2 decimals, halves to even.
double RoundTo2(float value);

}  // namespace Qorvn::UtilNumbers
