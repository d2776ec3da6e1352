/*
 * Steps through the text one code point at a time and returns the first fault as a phrase that
 * callers put after a name of their own.
 */
#include "devserver/PlayerText.h"

#include <utf8proc.h>

namespace Vela::DevServer {

std::string CheckPlayerText(std::string_view text, std::size_t maxBytes, bool allowEmpty) {
    if (text.empty()) return allowEmpty ? std::string() : "is empty";
    if (text.size() > maxBytes) return "is longer than " + std::to_string(maxBytes) + " bytes";
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(at, left, &codePoint);
        // A malformed or cut-off sequence gives a negative count, which must not reach the pointer
        // arithmetic below.
        if (used <= 0) return "is not valid UTF-8";
        if (utf8proc_category(codePoint) == UTF8PROC_CATEGORY_CC) return "holds a control character";
        at += used;
        left -= used;
    }
    return {};
}

}  // namespace Vela::DevServer
