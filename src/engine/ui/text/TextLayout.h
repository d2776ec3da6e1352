#pragma once
// Lays out a text in a rectangle: fonts with per-character fallback, rich-text markup, shaping,
// word wrapping, line spacing, alignment, overflow and best fit. The result is what a text graphic
// draws: lines and glyphs placed in pixels, top-left of the rectangle as origin, y down.
//
//   FontLibrary fonts;  fonts.AddDefaults();
//   GlyphCache glyphs;
//   TextLayout layout(fonts, glyphs);
//   Result<LaidOutText> text = layout.Layout("Hello 你好", settings);
//
// Wrapping breaks after spaces and between any two CJK characters (not before CJK closing
// punctuation); "\n" always breaks; a word wider than the rectangle is broken between characters.
// Lines are left to right.
//
// Bad input: invalid UTF-8 becomes U+FFFD per bad byte; only the first kMaxLayoutCharacters of a
// text are laid out (`cut` says so); a NaN, infinite or negative rectangle, line spacing or size is
// refused with a failure; font sizes above kMaxFontPixelSize are clamped to it.
//
// Threads: see Font.h; a layout runs on the thread of its font library.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Result.h"
#include "engine/ui/text/FontLibrary.h"
#include "engine/ui/text/GlyphCache.h"
#include "engine/ui/text/TextRuns.h"

namespace Vela::Engine {

inline constexpr std::size_t kMaxLayoutCharacters = 100'000;

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalOverflow { Wrap, Overflow };
enum class VerticalOverflow { Truncate, Overflow };

struct TextSettings {
    std::string font = std::string(kLatinFontFamily);
    float fontSize = 14;  // pixels
    FontStyle style = FontStyle::Normal;
    TextAlignment alignment = TextAlignment::UpperLeft;
    float lineSpacing = 1;  // multiplier of the line height
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    // The largest size in [bestFitMinSize, bestFitMaxSize] at which the text fits the rectangle
    // (the smallest when none fits); fontSize is then not used.
    bool bestFit = false;
    float bestFitMinSize = 10, bestFitMaxSize = 40;
    bool richText = true;
    float width = 0, height = 0;  // the rectangle
    Color color;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct TextLine {
    float x = 0;           // left end of the line, after alignment
    float top = 0;         // of the line box
    float baselineY = 0;
    float width = 0;       // advance of the drawn glyphs, trailing spaces not counted
    float height = 0;      // line box: the tallest font's line height on this line
    std::uint32_t firstGlyph = 0, glyphCount = 0;  // into LaidOutText::glyphs
};

struct PlacedGlyph {
    GlyphKey key;           // the glyph's bitmap in the GlyphCache
    const Font* font = nullptr;
    std::uint32_t glyph = 0;
    int x = 0, y = 0;       // top-left of the glyph bitmap, from the rectangle's top-left
    int width = 0, height = 0;
    Color color;
    std::uint32_t source = 0;  // index of the character (code point) in the input text
    bool box = false;          // a <quad/> box: the rectangle is reserved, nothing is drawn
};

struct LaidOutText {
    std::vector<TextLine> lines;
    std::vector<PlacedGlyph> glyphs;  // in line order; a line break places no glyph
    float fontSize = 0;               // the size used (best fit's choice)
    float preferredWidth = 0;         // of the longest line, unwrapped
    float preferredHeight = 0;        // of all lines wrapped at the rectangle's width
    bool cut = false;                 // the text was longer than kMaxLayoutCharacters
    std::uint32_t characters = 0;     // code points laid out (the ones `source` counts)
};

class TextLayout {
public:
    TextLayout(FontLibrary& fonts, GlyphCache& glyphs) : m_fonts(fonts), m_glyphs(glyphs) {}

    Result<LaidOutText> Layout(std::string_view text, const TextSettings& settings);

private:
    struct Shaped {
        std::vector<SetCharacter> characters;
        std::vector<ShapedGlyph> glyphs;
        const Font* baseFont = nullptr;  // the text's own font: the height of an empty line
    };
    struct LineSpan {
        std::size_t begin = 0, end = 0;  // glyphs
        float width = 0;
    };

    // Into m_shaped.
    Status Shape(std::span<const StyledCharacter> text, const TextSettings& settings, int pixelSize);
    std::vector<LineSpan> BreakLines(const Shaped& shaped, bool wrap, float width) const;
    static float UnwrappedWidth(const Shaped& shaped);
    float HeightOf(const Shaped& shaped, std::span<const LineSpan> lines, float lineSpacing) const;
    LaidOutText Place(const Shaped& shaped, std::span<const LineSpan> lines, const TextSettings& settings,
                      int pixelSize);

    FontLibrary& m_fonts;
    GlyphCache& m_glyphs;
    RunShaper m_shaper;
    // Kept between layouts so that their memory is reused.
    std::vector<char32_t> m_decoded;
    std::vector<StyledCharacter> m_styled;
    std::vector<TextRun> m_runs;
    Shaped m_shaped;
    // The glyph metrics of one placing, by glyph: a text repeats its glyphs, and this saves asking
    // the cache (which also marks the use) more than once per glyph and layout.
    struct RecentGlyph {
        GlyphKey key;
        GlyphCache::Metrics metrics;
        std::uint64_t placing = 0;  // valid in this placing only
    };
    std::uint64_t m_placing = 0;
    static constexpr std::size_t kRecentGlyphs = 1024;
    std::vector<RecentGlyph> m_recentGlyphs;
};

}  // namespace Vela::Engine
