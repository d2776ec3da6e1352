#pragma once
// Outside text (URLs, names from servers and files, paths the user typed) made safe to put in a log
// line or an error message: no input can end the line early, forge another line or send the
// terminal an escape sequence, and a huge value cannot flood the log.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Vela::Engine {

// `text` with every control character escaped and cut to a bounded length:
//  - "\n", "\r" and "\t";
//  - other C0 controls and DEL as "\xNN", C1 controls (U+0080..U+009F) as "\u00NN";
//  - bytes that are not valid UTF-8 as "\xNN" (lower-case hex);
//  - valid UTF-8, Chinese text included, unchanged; backslashes too, so escaping text that is
//    already escaped (a message that quotes another) changes nothing.
// When the escaped text is longer than `maxBytes`, it is cut at a character (or escape) boundary so
// that it holds at most `maxBytes` bytes, and "…" is appended.
std::string EscapeForLog(std::string_view text, std::size_t maxBytes = 200);

// EscapeForLog between double quotes, for values whose ends must be visible.
std::string QuotedForLog(std::string_view text, std::size_t maxBytes = 200);

// A path for a message: escaped like any outside text, with room for a deep folder.
std::string PathForLog(const std::filesystem::path& path);

}  // namespace Vela::Engine
