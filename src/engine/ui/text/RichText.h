#pragma once
// Rich-text markup kept in a text string: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=NAME> (red,
// green, blue, white, black, yellow, cyan, magenta, grey/gray, orange), <size=N> (pixels), <b> and
// <i>, each closed by its own </color>, </size>, </b>, </i>. Spans nest; a closing tag ends the
// innermost open span of its kind.
//
// <quad size=N width=W height=H ... /> (closed by itself; other attributes are not read) reserves
// an empty box of N·W × N·H pixels in the line, for a picture drawn over it (an emoji): the tag
// becomes one character that carries the box, and that character stands at the tag's first
// character. A missing size is the text's size; width and height default to 1.
//
// Only a tag that is well formed and closed later is markup. Everything else — an unknown tag, a bad
// value, an opening tag never closed, a closing tag with nothing open — stays in the text and is
// drawn as written.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Geometry.h"

namespace Vela::Engine {

// What the markup around a character says; unset fields keep the text's own settings. Small,
// because every character of a text carries one.
struct MarkupStyle {
    std::uint32_t rgba = 0;   // 0xRRGGBBAA, when hasColor
    std::uint16_t size = 0;   // pixels; 0 keeps the text's size
    // A <quad/> box, in pixels; boxSize 0 is no box. Width and height are shares of boxSize
    // (0 for boxSize: the text's size), in 1/256.
    std::uint16_t boxSize = 0;
    std::uint16_t boxWidth = 0, boxHeight = 0;
    bool box = false;
    bool hasColor = false;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const MarkupStyle&, const MarkupStyle&) = default;
};

inline Color ColorFromRgba(std::uint32_t rgba) {
    const auto channel = [&](int shift) { return static_cast<float>((rgba >> shift) & 0xFF) / 255.0f; };
    return {channel(24), channel(16), channel(8), channel(0)};
}

// The character a <quad/> box stands on: no break around it, and it draws nothing.
inline constexpr char32_t kBoxCharacter = U'\u00A0';

struct StyledCharacter {
    char32_t character = 0;
    std::uint32_t source = 0;  // index of the character in the decoded input text
    MarkupStyle style;
};

// The characters that are drawn, with their styles, into `out` (replacing what it held; passing
// the same vector again saves allocating); `markup` false keeps every character as text.
void ApplyMarkup(std::span<const char32_t> text, bool markup, std::vector<StyledCharacter>& out);

}  // namespace Vela::Engine
