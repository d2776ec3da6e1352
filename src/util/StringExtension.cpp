/*
 * Splits a text at a separator and joins a range of a list back into one text; as splitting drops
 * empty parts, joining does not always restore the original.
 */
#include "util/StringExtension.h"

namespace Vela::Tool {

std::vector<std::string> StringExtension::As3Split(std::string_view self, std::string_view sp) {
    std::vector<std::string> parts;
    // An empty separator would match at every `start` without moving it on, and the loop below
    // would not end.
    if (sp.empty()) {
        if (!self.empty()) parts.emplace_back(self);
        return parts;
    }
    size_t start = 0;
    while (true) {
        const size_t end = self.find(sp, start);
        const std::string_view part =
            self.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + sp.size();
    }
    return parts;
}

std::string StringExtension::As3Join(std::span<const std::string> self, std::string_view sp, int start,
                                     int end) {
    const long long count = static_cast<long long>(self.size());
    if (count == 0) return {};
    long long last = end == -1 ? count : end;
    long long first = start < 0 ? 0 : start;
    // Only -1 stands for the count; an end of -2 lies below any start and gives an empty text.
    // Equal bounds pass, since the element at `first` is taken before the loop. On four elements,
    // start 1 and end 3 join elements 1 and 2.
    if (last < first || first >= count) return {};
    if (last > count) last = count;
    std::string out = self[static_cast<size_t>(first)];
    for (long long i = first + 1; i < last; ++i) {
        out += sp;
        out += self[static_cast<size_t>(i)];
    }
    return out;
}

}  // namespace Vela::Tool
