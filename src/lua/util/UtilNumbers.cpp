/*
 * Turns a loosely typed script value into an integer within the caller's bounds, or into a float,
 * and reports what it cannot convert as a `Failure` with a text. Both conversions try the kinds in
 * the same order: empty, boolean, integer, real, text; what is left is named by `KindName`. Reals
 * headed for an integer go through `InRange`, which rounds before it checks the bounds. Texts are
 * trimmed, freed of one plus sign and parsed by `std::from_chars`, which must use up the whole
 * text. The code keeps no state between calls.
 */
#include "lua/util/UtilNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/LogText.h"

namespace Qorvn::UtilNumbers {

using Vela::Engine::Failure;
using Vela::Engine::FieldValue;
using Vela::Engine::Result;

namespace {

std::string_view TrimAscii(std::string_view text) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string Shown(std::string_view text) { return Vela::Engine::QuotedForLog(text); }

// Names the kind for the failure text; called last, once the empty, boolean, number and text cases
// have been ruled out.
const char* KindName(const FieldValue& value) {
    if (value.As<Vela::Engine::FieldList>()) return "a table";
    if (value.As<Vela::Engine::RefValue>()) return "an object";
    if (value.As<Vela::Engine::ScriptFunction>()) return "a function";
    return "a value that is not a number";
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Rounding comes before the range check, so with a 32-bit maximum 2147483647.4 is accepted as
// 2147483647.
Result<std::int64_t> InRange(double number, std::int64_t min, std::int64_t max) {
    if (!std::isfinite(number)) return Failure{"cannot convert a non-finite number"};
    const double rounded = std::nearbyint(number);
    // Compared as doubles: max + 1 is exact for 32 bits and rounds to 2^63 for 64, both out.
    if (rounded < static_cast<double>(min) || rounded >= static_cast<double>(max) + 1.0)
        return Failure{"the number " + std::to_string(number) + " is out of range"};
    // The cast is defined only for values that fit, so the checks above must stay in front of it.
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

Result<std::int64_t> ToInteger(const FieldValue& value, std::int64_t min, std::int64_t max) {
    if (value.IsEmpty()) return std::int64_t{0};
    if (const bool* b = value.As<bool>()) return std::int64_t{*b ? 1 : 0};
    if (const std::int64_t* i = value.As<std::int64_t>()) {
        if (*i < min || *i > max) return Failure{"the number " + std::to_string(*i) + " is out of range"};
        return *i;
    }
    if (const double* d = value.As<double>()) return InRange(*d, min, max);
    if (const std::string* text = value.As<std::string>()) {
        std::string_view digits = TrimAscii(*text);
        // `from_chars` takes a minus but no plus. Since the plus is stripped next, "+-5" would
        // otherwise pass as -5.
        if (digits.starts_with("+-")) return Failure{Shown(*text) + " is not a whole number"};
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Parsing stops at the first foreign character, so "12abc" ends early and is refused here.
        // An overlong run of digits is consumed to its end and falls to the next check.
        if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
            return Failure{Shown(*text) + " is not a whole number"};
        // On overflow `number` keeps its 0, which could lie within the bounds, so the error code
        // has to be tested as well.
        if (error == std::errc::result_out_of_range || number < min || number > max)
            return Failure{Shown(*text) + " is out of range"};
        return number;
    }
    return Failure{std::string("cannot convert ") + KindName(value)};
}

Result<float> ToFloat(const FieldValue& value) {
    double number = 0;
    if (value.IsEmpty()) return 0.0f;
    if (const bool* b = value.As<bool>()) return *b ? 1.0f : 0.0f;
    if (const std::int64_t* i = value.As<std::int64_t>()) number = static_cast<double>(*i);
    else if (const double* d = value.As<double>()) number = *d;
    else if (const std::string* text = value.As<std::string>()) {
        std::string_view digits = TrimAscii(*text);
        if (digits.starts_with("+-")) return Failure{Shown(*text) + " is not a number"};
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Any parse error counts here, so a text too large even for a double, such as "1e999", is
        // reported as not a number.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
            return Failure{Shown(*text) + " is not a number"};
    } else {
        return Failure{std::string("cannot convert ") + KindName(value)};
    }
    const float single = static_cast<float>(number);
    // Catches "inf" and "nan", which `from_chars` accepts, and doubles beyond the float range:
    // 1e39 turns infinite when narrowed.
    if (!std::isfinite(single)) return Failure{"cannot convert a non-finite or overflowing number"};
    return single;
}

// Widened first, so the scaling is done in double: 0.125 becomes 12.5, then 12, then 0.12, while
// 0.375 gives 0.38.
double RoundTo2(float value) { return std::nearbyint(static_cast<double>(value) * 100.0) / 100.0; }

}  // namespace Qorvn::UtilNumbers
