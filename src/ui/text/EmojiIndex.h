#pragma once
// The emoji table: which code ("#" and three digits, as typed in text) shows which square cell of
// the emoji atlas. Read once per process from "emoji.txt" in the configuration folder:
//
//   - lines end with LF (a CR before it is dropped); empty lines are skipped; the first other line
//     is a header;
//   - fields are separated by TAB; a line of fewer than 6 fields is ignored;
//   - field 1 is the code, fields 3, 4 and 5 the cell's lower-left x, y and its side, in texture
//     coordinates (decimal numbers); fields 0 and 2 are free (a name, a frame count).
//
// A number that does not parse (or is not finite) ends the table at that line, with a warning;
// the entries before it stay. A code given twice keeps its first cell, with a warning. A missing
// or empty file leaves the table empty: every code stays text. Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>

struct EmojiInfo {
    float x = 0;
    float y = 0;
    float size = 0;
    int len = 0;  // always 0
};

class EmojiIndex {
public:
    using Table = std::unordered_map<std::string, EmojiInfo>;
    static constexpr std::string_view kFileName = "emoji.txt";

    // The table that `text` (the file's content) describes.
    static Table Parse(std::string_view text);
    // The process's table, read on first use.
    static const Table& Get();
    // Forgets the table so that the next use reads the file again: for tests.
    static void Reset();
};

// The codes in `text`: every "#" followed by three ASCII digits, left to right, not overlapping
// ("#1234" holds "#123"). Calls `found(offset)` with the byte offset of each.
template <class Found>
void ScanEmojiCodes(std::string_view text, Found&& found) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i + 4 <= text.size();) {
        if (text[i] == '#' && digit(text[i + 1]) && digit(text[i + 2]) && digit(text[i + 3])) {
            found(i);
            i += 4;
        } else {
            ++i;
        }
    }
}
