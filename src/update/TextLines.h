#pragma once
// Splitting the check's text files into lines and fields, and the integer parsing they use.
// Lines are identified by their zero-based position in the split, empty positions included, so
// the index of a line stays the same whether or not empty lines are skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// Splits a line on "|", keeping empty fields ("a||" has three).
std::vector<std::string_view> SplitFields(std::string_view line);

// Decimal integers with an optional sign; surrounding white space (blanks, tabs, carriage returns,
// line feeds) is accepted. Nothing on any other character or when the value does not fit.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

}  // namespace Vela::Scence::Launch
