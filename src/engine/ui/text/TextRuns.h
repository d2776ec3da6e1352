#pragma once
// The middle of text layout: styled characters set in fonts (the asked family, or the first
// fallback that has the character) and cut into runs of one font and one style, each shaped with
// HarfBuzz into positioned glyphs.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"
#include "engine/ui/text/FontLibrary.h"
#include "engine/ui/text/RichText.h"

struct hb_buffer_t;

namespace Vela::Engine {

// A styled character with its font. Line breaks ("\n") have no font. Its colour is the markup's,
// when it has one, or the text's.
struct SetCharacter {
    StyledCharacter styled;
    FontChoice font;
    int pixelSize = 0;
};

// Characters [begin, end) of one font and style, with no line break inside.
struct TextRun {
    std::size_t begin = 0, end = 0;
};

struct ShapedGlyph {
    FontChoice font;
    std::uint32_t glyph = 0;
    float advance = 0;            // pixels
    float offsetX = 0, offsetY = 0;  // from the pen position, y up
    std::uint32_t character = 0;  // index into the set characters
};

struct BaseTextStyle {
    std::string family;
    FontStyle style = FontStyle::Normal;
    int pixelSize = 0;
};

// Into `out`, replacing what it held. Fails when the family is not known.
Status SetInFonts(std::span<const StyledCharacter> text, const BaseTextStyle& base, FontLibrary& fonts,
                  std::vector<SetCharacter>& out);
void SplitRuns(std::span<const SetCharacter> text, std::vector<TextRun>& runs);

// Shapes every run, appending to `out` in text order; a line break becomes a glyph without a font.
class RunShaper {
public:
    RunShaper();
    ~RunShaper();
    RunShaper(const RunShaper&) = delete;
    RunShaper& operator=(const RunShaper&) = delete;

    void Shape(std::span<const SetCharacter> text, std::span<const TextRun> runs, std::vector<ShapedGlyph>& out);

private:
    // What HarfBuzz made of a run: glyphs with their cluster (the character's place in the run).
    struct ShapedRun {
        std::vector<std::uint32_t> glyphs, clusters;
        std::vector<float> advances, offsetsX, offsetsY;  // in pixels, before emboldening
    };
    // A run's font and code points; shaping depends on nothing else (runs are shaped alone).
    struct RunKey {
        const void* font;
        std::u32string characters;
        bool operator==(const RunKey&) const = default;
    };
    struct RunKeyHash {
        std::size_t operator()(const RunKey& key) const;
    };
    const ShapedRun& ShapeOnce(hb_font_t* font);

    hb_buffer_t* m_buffer;
    // A run's code points, kept between calls so a layout does not allocate them again.
    std::u32string m_characters;
    // The runs shaped in this call: chat and quest texts repeat their words and names, and each
    // repeat of a run in the same font is shaped once. Cleared per call, so it holds one text.
    std::unordered_map<RunKey, ShapedRun, RunKeyHash> m_shaped;
};

inline bool IsLineBreak(char32_t c) { return c == U'\n'; }

}  // namespace Vela::Engine
