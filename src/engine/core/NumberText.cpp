/*
 * Both parsers first check the characters themselves and only then let `std::from_chars` convert,
 * because the conversion alone would accept a prefix or a minus sign that the rules refuse.
 */
#include "engine/core/NumberText.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

bool AllDigits(std::string_view text) {
    // Empty text is refused here, which also turns away a lone "-" and reals such as ".5" or "5.",
    // whose one side of the point is empty.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Short enough for an error line; the numbers people type are far shorter.
constexpr std::size_t kShownBytes = 40;

}  // namespace

Result<std::int64_t> ParseDecimalInteger(std::string_view text, std::int64_t min, std::int64_t max) {
    auto refuse = [&] {
        return Failure{"expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                       ", got " + QuotedForLog(text, kShownBytes)};
    };
    std::string_view digits = text;
    if (min < 0 && digits.starts_with('-')) digits.remove_prefix(1);
    if (!AllDigits(digits)) return refuse();
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // Converts the whole text, sign included; `digits` served only for the check. Twenty nines
    // pass the digit check but overflow 64 bits, which sets `ec`.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) return refuse();
    return value;
}

Result<double> ParseDecimalReal(std::string_view text, double max) {
    const std::size_t point = text.find('.');
    const bool plain = point == std::string_view::npos
                           ? AllDigits(text)
                           : AllDigits(text.substr(0, point)) && AllDigits(text.substr(point + 1));
    if (!plain)
        return Failure{"expected a decimal number such as 3 or 0.25, got " + QuotedForLog(text, kShownBytes)};
    double value = 0;
    const char* end = text.data() + text.size();
    // An out-of-range result can mean too small or too large. A whole part of only zeros, as in
    // "0.000…1", means too small; a long run of nines falls through to the refusal.
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // A value too small to represent reads as out of range too; it is as good as zero.
    if (ec == std::errc::result_out_of_range && point != std::string_view::npos &&
        text.substr(0, point).find_first_not_of('0') == std::string_view::npos)
        return 0.0;
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value > max)
        return Failure{fmt::format("expected a decimal number of at most {}, got {}", max,
                                   QuotedForLog(text, kShownBytes))};
    return value;
}

}  // namespace Vela::Engine
