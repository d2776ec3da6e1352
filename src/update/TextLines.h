#pragma once
// Splitting the check's text files into lines and fields, and the integer parsing they use.
// Lines are identified by their zero-based position in the split, empty positions included, so
// the index of a line stays the same whether or not empty lines are skipped.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/WordScan.h"

namespace Vela::Scence::Launch {

struct TextLine {
    std::size_t index = 0;  // zero-based position in the split
    std::string_view text;  // a view into the split text
};

// What ends a line.
enum class LineEnd {
    // A line feed. A carriage return before it stays at the line end (it becomes part of the last
    // field), but a line of only a carriage return, the empty line of a CRLF file, counts as empty.
    LineFeed,
    // "\r\n", a lone "\r" and "\n" each end a line.
    Any,
};

// Splits into lines and skips empty ones. A leading byte-order mark is not part of line 0.
std::vector<TextLine> SplitLines(std::string_view text, LineEnd ends = LineEnd::LineFeed);

// The first `byte` in `text` at or after `start`, or npos. Eight bytes a step: for the short fields
// of a list line, where a memchr call costs more than the search itself.
inline std::size_t FindInField(std::string_view text, char byte, std::size_t start = 0) {
    std::size_t at = start;
    if constexpr (std::endian::native == std::endian::little) {
        namespace Scan = Engine::WordScan;
        const std::uint64_t pattern = Scan::Repeated(static_cast<unsigned char>(byte));
        for (; at + 8 <= text.size(); at += 8) {
            // The bytes that were `byte` are now zero; the lowest high bit marks the first.
            if (const std::uint64_t zero = Scan::ZeroBytes(Scan::Load(text.data() + at) ^ pattern))
                return at + std::countr_zero(zero) / 8;
        }
    }
    for (; at < text.size(); ++at)
        if (text[at] == byte) return at;
    return std::string_view::npos;
}

// Splits a line on "|", keeping empty fields ("a||" has three).
std::vector<std::string_view> SplitFields(std::string_view line);

// Decimal integers with an optional sign; surrounding white space (blanks, tabs, carriage returns,
// line feeds) is accepted. Nothing on any other character or when the value does not fit.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

}  // namespace Vela::Scence::Launch
