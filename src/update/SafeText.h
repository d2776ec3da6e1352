#pragma once
// Reading and writing the list and version files. Writes go through the engine's atomic write
// (a temporary file next to the target, flushed, then renamed over it), so a crash at any moment
// leaves either the old or the new complete file. Texts are stored without a byte-order mark and
// read back without one, so a mark never ends up in the first path of a list.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Scence::Launch {

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripBom(std::string_view text);

// The file's text without a leading byte-order mark, or nothing when it is missing (silent: a
// missing list or version file is a normal state of the check) or cannot be read (error logged:
// a folder in its place, too large, unreadable).
std::optional<std::string> ReadListText(const std::filesystem::path& path);

// Replaces `target` with `text` (a leading byte-order mark dropped). On failure logs an error
// naming the target, leaves the old file in place and returns false.
bool WriteListText(const std::filesystem::path& target, std::string_view text);

}  // namespace Vela::Scence::Launch
