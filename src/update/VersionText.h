#pragma once
// Resource version texts (ver.txt) are free text such as "1.0.3.27". Two versions are the same when
// the strings of their decimal digits are equal; every other character, line ends included, is
// dropped. So "v1.0.2\n" equals "1.0.2", and "1.2.0" equals "12.0". There is no ordering.

#include <string>
#include <string_view>

namespace Vela::Scence::Launch {

// The ASCII digits of `version`, in order.
std::string VersionDigits(std::string_view version);

bool IsSameVersion(std::string_view a, std::string_view b);

}  // namespace Vela::Scence::Launch
