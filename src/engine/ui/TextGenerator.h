#pragma once
// Text as a mesh: the string laid out with the UI's fonts (TextLayout.h) and turned into one quad
// per character (code point) of the string, markup included, in character order, followed by one
// trailing empty quad at the end of the text: character i owns vertices 4i to 4i + 3. A quad's
// vertices are top-left, top-right, bottom-right, bottom-left; a character that draws nothing (a
// tag's characters, spaces, line breaks, what the rectangle cut off) gets an empty quad at its
// place. A <quad/> box's quad covers the box and stands on the tag's first character. Glyph quads
// read the font texture by their first texture coordinates. Positions are in the rectangle's
// space (canvas units, y up). Layouts are kept for the last two (text, settings) pairs asked for,
// so a mesh and a preferred-size query do not undo each other. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/ui/VertexStream.h"
#include "engine/ui/text/TextLayout.h"

namespace Vela::Engine {

class TextService;

class TextGenerator {
public:
    // Fills `out` (appending) for `text` laid out in `rect`; false (nothing added) when the text
    // cannot be laid out.
    bool Populate(TextService& service, std::string_view text, const TextSettings& settings, const Rect& rect,
                  VertexStream& out);
    // The layout for `text` and `settings`, kept; null when it cannot be made.
    const LaidOutText* Laid(TextService& service, std::string_view text, const TextSettings& settings);
    float PreferredWidth(TextService& service, std::string_view text, const TextSettings& settings);
    float PreferredHeight(TextService& service, std::string_view text, const TextSettings& settings);
    // Layouts made so far (a kept one asked for again makes none).
    std::uint64_t Layouts() const { return m_layouts; }

private:
    struct Kept {
        std::string text;
        TextSettings settings;
        std::optional<LaidOutText> laid;
        std::uint64_t lastUse = 0;
    };
    std::array<std::optional<Kept>, 2> m_kept;
    std::uint64_t m_useClock = 0;
    std::uint64_t m_layouts = 0;
    std::vector<std::int32_t> m_glyphOf;  // by character: its first placed glyph, or -1
    // Font-texture places of recent glyphs: a text repeats its glyphs, and this saves a hash
    // lookup per character.
    struct RecentPlace {
        GlyphKey key;
        Rect place;
        std::uint64_t generation = ~std::uint64_t{0};
    };
    static constexpr std::size_t kRecentPlaces = 512;
    std::vector<RecentPlace> m_recent;
};

}  // namespace Vela::Engine
