/*
 * Formats doubles for display with two decimals; the grouped form works on the digits of the
 * absolute value and puts commas and sign in afterwards.
 */
#include "update/ShownNumbers.h"

#include <cmath>

#include <fmt/format.h>

namespace Vela::Scence::Launch {

std::string FixedTwoDecimals(double value) { return fmt::format("{:.2f}", std::isfinite(value) ? value : 0.0); }

std::string GroupedTwoDecimals(double value) {
    if (!std::isfinite(value)) value = 0;
    std::string fixed = fmt::format("{:.2f}", std::fabs(value));
    const size_t point = fixed.find('.');
    std::string grouped;
    for (size_t i = 0; i < point; ++i) {
        // For 1234.5 the point is at 4, so a comma precedes index 1, as (4 - 1) % 3 is 0.
        if (i > 0 && (point - i) % 3 == 0) grouped += ',';
        grouped += fixed[i];
    }
    grouped += fixed.substr(point);
    // "-0.00" is shown as "0.00".
    const bool negative = value < 0 && grouped.find_first_not_of("0.,") != std::string::npos;
    return negative ? "-" + grouped : grouped;
}

}  // namespace Vela::Scence::Launch
