/*
 * Sorts code points into classes by their Unicode general category and builds trimming and number
 * removal on top. The text functions walk the bytes, decode one code point at a time through
 * DecodeAt and ask a class function about it; a length of -1 tells them that the bytes are
 * malformed. Trimming copies nothing and returns a view, so the caller's buffer has to outlive the
 * result, while RemoveNumberWords builds a new string.
 */
#include "util/UnicodeText.h"

#include <utf8proc.h>

#include <cstdint>

namespace Vela::Tool {

namespace {

bool IsAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// The code point that starts at `at`, and its length; -1 as length for a malformed sequence.
utf8proc_ssize_t DecodeAt(std::string_view text, size_t at, char32_t& out) {
    utf8proc_int32_t cp = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
    // The remaining size bounds the read: a sequence cut off by the end of the text is reported as
    // an error instead of being read past the end.
    utf8proc_ssize_t used = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    out = used > 0 ? static_cast<char32_t>(cp) : 0;
    return used > 0 ? used : -1;
}

// Where the UTF-8 sequence that ends at `end` (exclusive) starts: back over continuation bytes, at
// most three of them.
size_t SequenceStart(std::string_view text, size_t end) {
    // Needs `end` to be at least 1, or the subtraction wraps; TrimEndWhiteSpace checks this in its
    // loop condition.
    size_t start = end - 1;
    // Continuation bytes have the form 10xxxxxx. For "a" and U+3000 (61 E3 80 80) with `end` 4,
    // the start moves from 3 to 1 and stops at E3.
    for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
         ++back)
        --start;
    return start;
}

}  // namespace

bool IsUnicodeWhiteSpace(char32_t character) {
    if (character < 0x80) return IsAsciiWhiteSpace(static_cast<unsigned char>(character));
    // U+0085 is a control character (Cc) by category, so the switch below would miss it.
    if (character == 0x85) return true;
    if (character > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(character))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return true;
        default:
            return false;
    }
}

bool IsUnicodeDecimalDigit(char32_t character) {
    if (character < 0x80) return character >= '0' && character <= '9';
    if (character > 0x10FFFF) return false;
    return utf8proc_category(static_cast<utf8proc_int32_t>(character)) == UTF8PROC_CATEGORY_ND;
}

bool IsUnicodeWordCharacter(char32_t character) {
    if (character < 0x80)
        return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
               (character >= 'A' && character <= 'Z') || character == '_';
    if (character > 0x10FFFF) return false;
    // Other number categories are left out: "²" (No) and "Ⅷ" (Nl) are not word characters.
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(character))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_PC: return true;
        default: return false;
    }
}

std::string RemoveNumberWords(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    // Each round moves `at` forward: the first branch by at least one byte, the second by at least
    // the digit just found, since a digit is also a word character.
    while (at < text.size()) {
        char32_t c = 0;
        utf8proc_ssize_t used = DecodeAt(text, at, c);
        // Letters before a digit do not protect it: "a12b" keeps "a" and drops "12b".
        if (used < 0 || !IsUnicodeDecimalDigit(c)) {
            const size_t length = used < 0 ? 1 : static_cast<size_t>(used);
            kept.append(text.substr(at, length));
            at += length;
            continue;
        }
        // A match: the digits, then every word character after them (digits are word characters).
        while (at < text.size() && (used = DecodeAt(text, at, c)) > 0 && IsUnicodeWordCharacter(c))
            at += static_cast<size_t>(used);
    }
    return kept;
}

std::string_view TrimStartWhiteSpace(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (!IsAsciiWhiteSpace(byte)) break;
            ++at;
            continue;
        }
        char32_t cp = 0;
        const utf8proc_ssize_t used = DecodeAt(text, at, cp);
        if (used < 0 || !IsUnicodeWhiteSpace(cp)) break;
        at += static_cast<size_t>(used);
    }
    // For text that is all white space `at` equals the size, which substr accepts and answers with
    // an empty view.
    return text.substr(at);
}

std::string_view TrimEndWhiteSpace(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        // A last byte below 0x80 is a whole character, because multi-byte sequences contain no
        // such bytes.
        const auto byte = static_cast<unsigned char>(text[end - 1]);
        if (byte < 0x80) {
            if (!IsAsciiWhiteSpace(byte)) break;
            --end;
            continue;
        }
        const size_t start = SequenceStart(text, end);
        char32_t cp = 0;
        const utf8proc_ssize_t used = DecodeAt(text, start, cp);
        // The decoded sequence has to end exactly at `end`. In E3 80 80 80 the start found is 0
        // but the sequence is 3 bytes long, not 4, so the stray last byte stops the trimming.
        if (used < 0 || start + static_cast<size_t>(used) != end || !IsUnicodeWhiteSpace(cp)) break;
        end = start;
    }
    return text.substr(0, end);
}

}  // namespace Vela::Tool
