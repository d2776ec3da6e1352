#pragma once
// Trimming, substitution, digit handling and display length. Text is UTF-8; white space and
// digits are Unicode's (UnicodeText.h). Nothing throws.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Vela::Tool {

class StringUtil {
public:
    static std::string trim(std::string_view value);
    static std::string ltrim(std::string_view value);
    static std::string rtrim(std::string_view value);
    // One of " ", "\t", "\r", "\n", "\f".
    static bool isWhitespace(std::string_view character);

    // "{i}" replaced by parameter i, in one pass: a parameter's own text is never searched again,
    // so a parameter holding "{1}" stays as it is. Placeholders without a parameter (an index past
    // the list, a parameter that is none, a leading zero) stay literal.
    static std::string substitute(std::string_view value, std::span<const std::optional<std::string>> parms);
    static std::string substitute(std::string_view value, std::initializer_list<std::string_view> parms);

    // Without "0".."9".
    static std::string trimDig(std::string_view s);
    // Only the decimal digits of any script, in order.
    static std::string KeepDigits(std::string_view szInput);
    // Characters (code points) at U+0080 and above count 2, the others 1; so does each byte that
    // is not well-formed UTF-8, counted as one character of its own.
    static int GerStringLen(std::string_view str);
    // `szData` without its ending `szExtension`. When it does not end so, the error "后缀与字串不符"
    // is logged and the result is empty.
    static std::string TrimExtension(std::string_view szData, std::string_view szExtension);
};

}  // namespace Vela::Tool
