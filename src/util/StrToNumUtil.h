#pragma once
// One number or flag out of configuration text. A text that is not a number gives 0 and, when the
// caller asks for it, an error line naming the text. Nothing throws. Forms: NumberForms.h.

#include <cstdint>
#include <string_view>

namespace Vela::Tool {

class StrToNumUtil {
public:
    static std::int32_t StrToInt(std::string_view s, bool isLog = true);
    static std::uint64_t StrToULong(std::string_view s, bool isLog = true);
    static float StrToFloat(std::string_view s, bool isLog = true);
    // True only for "true" in any case, white space around it allowed.
    static bool StrToBool(std::string_view s);
};

}  // namespace Vela::Tool
