#include "update/TextLines.h"

#include <charconv>

#include "update/SafeText.h"

namespace Vela::Scence::Launch {
namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');  // blank, \t \n \v \f \r
}

// A plain loop: a set search (find_first_not_of) costs a call per character, and every size
// field of a list is parsed.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

template <typename Int>
std::optional<Int> ParseInt(std::string_view text) {
    // Nearly every size field is a few plain digits: those are read directly (nine digits always
    // fit), everything else goes the careful way below.
    static_assert(sizeof(Int) >= 4, "nine digits must fit");
    if (!text.empty() && text.size() <= 9) {
        Int value = 0;
        std::size_t at = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) value = value * 10 + (text[at] - '0');
        if (at == text.size()) return value;
    }
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    // from_chars takes no "+"; a "+" must still be followed by a digit ("+-1" is not a number).
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    Int value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The next "\r" or "\n" from `start`, or npos.
size_t FindLineEnd(std::string_view text, size_t start) {
    for (size_t at = start; at < text.size(); ++at)
        if (text[at] == '\n' || text[at] == '\r') return at;
    return std::string_view::npos;
}

}  // namespace

std::vector<TextLine> SplitLines(std::string_view text, LineEnd ends) {
    text = StripBom(text);
    std::vector<TextLine> lines;
    size_t index = 0;
    size_t start = 0;
    while (start <= text.size()) {
        // find() for the one separator: find_first_of tests every character against the set.
        size_t end = ends == LineEnd::Any ? FindLineEnd(text, start) : text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line != "\r") lines.push_back({index, line});
        ++index;
        // "\r\n" is one line end.
        const bool crlf = ends == LineEnd::Any && end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t end = line.find('|', start);
        if (end == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseInt<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseInt<std::int64_t>(text);
}

}  // namespace Vela::Scence::Launch
