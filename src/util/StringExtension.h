#pragma once
// Split and join of texts and string lists.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vela::Tool {

class StringExtension {
public:
    // The parts between the occurrences of `sp`, empty parts dropped. An empty `sp` separates
    // nothing: the text is its one part (none when it is empty).
    static std::vector<std::string> As3Split(std::string_view self, std::string_view sp);
    // Elements `start` up to `end` (exclusive; -1: the count) joined by `sp`; the element at
    // `start` is always taken, so `start` == `end` gives that one element. The range is clamped to
    // the list: a negative start counts from 0, an end past the list stops at its last element, a
    // start past the list or an end below the start gives the empty text.
    static std::string As3Join(std::span<const std::string> self, std::string_view sp, int start = 0,
                               int end = -1);
    static void Clear(std::string& builder) { builder.clear(); }
};

}  // namespace Vela::Tool
