/*
 * Trims, filters, measures and fills in UTF-8 text. KeepDigits and GerStringLen step through code
 * points with NextCharacter, while trimDig and the placeholder search work on bytes, which is
 * enough because ASCII bytes never occur inside a multi-byte UTF-8 character. Both substitute
 * overloads end in the span version, which leaves what it cannot fill as it stands.
 */
#include "util/StringUtil.h"

#include <utf8proc.h>

#include <climits>
#include <vector>

#include "engine/core/Log.h"
#include "util/UnicodeText.h"

namespace Vela::Tool {

namespace {

// Decodes the code point at `at`; a malformed byte counts as one character that is no code point.
size_t NextCharacter(std::string_view text, size_t at, char32_t& out, bool& valid) {
    utf8proc_int32_t cp = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
    const utf8proc_ssize_t used =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    // utf8proc reports malformed input as a negative length. Returning 1 in that case keeps the
    // callers' loops moving; they must pass an `at` inside the text.
    valid = used > 0;
    out = valid ? static_cast<char32_t>(cp) : 0;
    return valid ? static_cast<size_t>(used) : 1;
}

// The parameter index of a placeholder "{digits}" at `at`, and the placeholder's length.
bool ReadPlaceholder(std::string_view value, size_t at, size_t& index, size_t& length) {
    size_t end = at + 1;
    if (end >= value.size() || value[end] < '0' || value[end] > '9') return false;
    // "{0}" is parameter 0; "{01}" is no placeholder, as "{" + i + "}" never writes a leading zero.
    if (value[end] == '0' && end + 1 < value.size() && value[end + 1] != '}') return false;
    size_t number = 0;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') {
        // Stops before the next digit could overflow size_t and wrap round to a small index that
        // exists.
        if (number > (SIZE_MAX - 9) / 10) return false;
        number = number * 10 + static_cast<size_t>(value[end] - '0');
        ++end;
    }
    // `index` and `length` are written only after the closing brace is found; "{12}" gives index
    // 12 and length 4.
    if (end >= value.size() || value[end] != '}') return false;
    index = number;
    length = end + 1 - at;
    return true;
}

}  // namespace

std::string StringUtil::trim(std::string_view value) {
    return std::string(TrimWhiteSpace(value));
}
std::string StringUtil::ltrim(std::string_view value) {
    return std::string(TrimStartWhiteSpace(value));
}
std::string StringUtil::rtrim(std::string_view value) {
    return std::string(TrimEndWhiteSpace(value));
}

bool StringUtil::isWhitespace(std::string_view character) {
    // Compares the whole text, so an empty one or one of several characters is not white space
    // here.
    return character == " " || character == "\t" || character == "\r" || character == "\n" ||
           character == "\f";
}

std::string StringUtil::substitute(std::string_view value,
                                   std::span<const std::optional<std::string>> parms) {
    if (value.empty()) return {};
    if (parms.empty()) return std::string(value);
    std::string out;
    out.reserve(value.size());
    size_t at = 0;
    while (at < value.size()) {
        const size_t open = value.find('{', at);
        if (open == std::string_view::npos) break;
        out.append(value, at, open - at);
        size_t index = 0, length = 0;
        // A missing parameter, by range or by being empty optional, leaves its placeholder in the
        // output. Inserted text is not scanned again, so a parameter holding "{1}" stays literal.
        if (ReadPlaceholder(value, open, index, length) && index < parms.size() && parms[index]) {
            out += *parms[index];
            at = open + length;
        } else {
            // Only the brace is passed over, so a placeholder right behind it is still found:
            // "{{0}" with "x" gives "{x".
            out += '{';
            at = open + 1;
        }
    }
    if (at < value.size()) out.append(value, at);
    return out;
}

std::string StringUtil::substitute(std::string_view value, std::initializer_list<std::string_view> parms) {
    // The span overload needs optional strings, so each view is copied into one; `held` outlives
    // the call that reads it.
    std::vector<std::optional<std::string>> held;
    held.reserve(parms.size());
    for (std::string_view p : parms) held.emplace_back(std::string(p));
    return substitute(value, std::span<const std::optional<std::string>>(held));
}

std::string StringUtil::trimDig(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Removes ASCII digits only; digits of other scripts stay, unlike in KeepDigits, which tests
    // whole code points.
    for (char c : s)
        if (c < '0' || c > '9') out += c;
    return out;
}

std::string StringUtil::KeepDigits(std::string_view szInput) {
    std::string out;
    size_t at = 0;
    while (at < szInput.size()) {
        char32_t cp = 0;
        bool valid = false;
        const size_t used = NextCharacter(szInput, at, cp, valid);
        // Malformed bytes are dropped, and a kept digit is copied in its original bytes, not
        // converted to ASCII.
        if (valid && IsUnicodeDecimalDigit(cp)) out.append(szInput, at, used);
        at += used;
    }
    return out;
}

int StringUtil::GerStringLen(std::string_view str) {
    long long length = 0;
    size_t at = 0;
    while (at < str.size()) {
        char32_t cp = 0;
        bool valid = false;
        at += NextCharacter(str, at, cp, valid);
        // ASCII counts 1, any other code point or malformed byte 2, so "a中" has length 3.
        length += (!valid || cp >= 128) ? 2 : 1;
    }
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

std::string StringUtil::TrimExtension(std::string_view szData, std::string_view szExtension) {
    // The comparison is exact, case included. "a.png" without ".png" gives "a"; an empty extension
    // matches every text and returns it whole.
    if (!szData.ends_with(szExtension)) {
        Engine::Log::Error("后缀与字串不符");
        return {};
    }
    return std::string(szData.substr(0, szData.size() - szExtension.size()));
}

}  // namespace Vela::Tool
