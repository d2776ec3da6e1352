// Configuration text as tables, lists and placeholders: whatever the bytes, the parsers end, and
// what they hand back holds what they promise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "util/StrToListUtil.h"
#include "util/StringExtension.h"
#include "util/StringUtil.h"

namespace {

bool AsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void CheckTrimmed(const std::string& part) {
    if (!part.empty() && (AsciiSpace(part.front()) || AsciiSpace(part.back()))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every part that is not a number logs a line; the console would be the whole cost.
    static const bool quiet = (Vela::Engine::Log::SetConsole(false), true);
    (void)quiet;
    using namespace Vela::Tool;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const auto& row : StrToListUtil::StrToStrListA2(text))
        for (const std::string& part : row) CheckTrimmed(part);
    (void)StrToListUtil::StrToIntList2(text);
    (void)StrToListUtil::StrToFloatList2(text);
    for (bool xie : {false, true}) {
        const std::vector<std::string> parts = StrToListUtil::StrToStrList(text, false, xie);
        for (const std::string& part : parts) CheckTrimmed(part);
        if (!parts.empty() && parts.back().empty()) __builtin_trap();  // empty parts at the end are dropped
        (void)StrToListUtil::StrToULongList(text, xie);
    }
    (void)StrToListUtil::StrToVec3(text);

    const std::vector<std::optional<std::string>> parms = {"{1}", std::nullopt,
                                                           std::string(text.substr(0, 8))};
    const std::string substituted = StringUtil::substitute(text, parms);
    if (substituted.size() > text.size() * 3 + 8)
        __builtin_trap();  // one pass: no parameter is expanded twice
    if (StringUtil::KeepDigits(text).size() > text.size()) __builtin_trap();
    if (StringUtil::GerStringLen(text) < 0) __builtin_trap();
    CheckTrimmed(StringUtil::trim(text));
    const std::vector<std::string> split = StringExtension::As3Split(text, ",");
    (void)StringExtension::As3Join(split, ",", static_cast<int>(size % 7) - 2,
                                   static_cast<int>(size % 5) - 1);
    return 0;
}
