#pragma once
// Unicode character classes the text utilities share, read through utf8proc: white space (what
// trimming removes) and decimal digits of any script. ASCII takes a fast path that never calls the
// library, so trimming configuration numbers costs a few comparisons per end.
//
// Bytes that are not well-formed UTF-8 are neither white space nor digits: trimming stops at them
// and digit filters drop them.

#include <string>
#include <string_view>

namespace Vela::Tool {

// U+0009..U+000D, U+0085 and the space, line and paragraph separators (Zs, Zl, Zp).
bool IsUnicodeWhiteSpace(char32_t character);
// General category Nd: "0".."9", "٠".."٩", "０".."９" and every other script's decimal digits.
bool IsUnicodeDecimalDigit(char32_t character);
// A word character as regular expressions mean it: letters (L*), marks (Mn, Mc, Me), decimal
// digits (Nd) and connector punctuation (Pc, "_" among them). "金" is one; "+" and " " are not.
bool IsUnicodeWordCharacter(char32_t character);

// `text` without every run of decimal digits and the word characters after it (the matches of
// "\d+\w*": "金币 120" becomes "金币 ", "x 12kg y" becomes "x  y"). Bytes that are not UTF-8 stay.
std::string RemoveNumberWords(std::string_view text);

// `text` without Unicode white space at the start and/or the end (views into `text`).
std::string_view TrimStartWhiteSpace(std::string_view text);
std::string_view TrimEndWhiteSpace(std::string_view text);
inline std::string_view TrimWhiteSpace(std::string_view text) {
    // Most configuration values start and end with a printable ASCII character: nothing to trim.
    auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!text.empty() && printable(text.front()) && printable(text.back())) return text;
    return TrimEndWhiteSpace(TrimStartWhiteSpace(text));
}

}  // namespace Vela::Tool
