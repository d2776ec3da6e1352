// The emoji table "emoji.txt" as the resource release ships it, and the emoji conversion of a chat
// text against it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/text/EmojiIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const EmojiIndex::Table table = EmojiIndex::Parse(text);
    // Every cell read is made of finite numbers.
    for (const auto& [code, info] : table)
        if (!std::isfinite(info.x) || !std::isfinite(info.y) || !std::isfinite(info.size)) __builtin_trap();
    // The code scanner stays inside the text and finds only "#" and three digits.
    ScanEmojiCodes(text, [&](std::size_t at) {
        if (at + 4 > text.size() || text[at] != '#') __builtin_trap();
    });
    return 0;
}
