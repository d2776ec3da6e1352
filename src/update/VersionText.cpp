/*
 * Compares versions by their digits as text, so leading zeros count and two texts without a digit
 * are the same.
 */
#include "update/VersionText.h"

namespace Vela::Scence::Launch {

std::string VersionDigits(std::string_view version) {
    std::string digits;
    for (char c : version)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

bool IsSameVersion(std::string_view a, std::string_view b) {
    return VersionDigits(a) == VersionDigits(b);
}

}  // namespace Vela::Scence::Launch
