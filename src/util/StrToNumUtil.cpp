/*
 * Trims a text and reads one number or flag from it. The number methods differ only in parser and
 * message; ParsedOrZero turns a failed parse into zero. StrToBool logs nothing, so its callers
 * cannot tell a malformed text from false.
 */
#include "util/StrToNumUtil.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "util/NumberForms.h"
#include "util/UnicodeText.h"

namespace Vela::Tool {

namespace {

template <class T>
T ParsedOrZero(std::optional<T> value, std::string_view s, bool isLog, std::string_view message) {
    if (value) return *value;
    // `s` is the caller's untrimmed text, so the log line also covers the white space around it.
    if (isLog) Engine::Log::Error(std::string(message) + Engine::EscapeForLog(s));
    return T{};
}

}  // namespace

std::int32_t StrToNumUtil::StrToInt(std::string_view s, bool isLog) {
    return ParsedOrZero(ParseInt32(TrimWhiteSpace(s)), s, isLog, "文本转整数有误:");
}

std::uint64_t StrToNumUtil::StrToULong(std::string_view s, bool isLog) {
    return ParsedOrZero(ParseUInt64(TrimWhiteSpace(s)), s, isLog, "文本转整数有误:");
}

float StrToNumUtil::StrToFloat(std::string_view s, bool isLog) {
    return ParsedOrZero(ParseFloat(TrimWhiteSpace(s)), s, isLog, "文本转浮点数有误:");
}

bool StrToNumUtil::StrToBool(std::string_view s) {
    const std::string_view word = TrimWhiteSpace(s);
    // The loop below reads exactly four bytes, so a shorter word must not get there.
    if (word.size() != 4) return false;
    static constexpr std::string_view kTrue = "true";
    for (size_t i = 0; i < 4; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

}  // namespace Vela::Tool
