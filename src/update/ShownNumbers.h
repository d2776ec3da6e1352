#pragma once
// Numbers as the update window and its progress record show them.

#include <string>

namespace Vela::Scence::Launch {

// Two decimals, no grouping ("1234.50"); non-finite values show as "0.00".
std::string FixedTwoDecimals(double value);
// Thousands separated by ",", two decimals ("1,234.50"); non-finite values show as "0.00".
std::string GroupedTwoDecimals(double value);

}  // namespace Vela::Scence::Launch
