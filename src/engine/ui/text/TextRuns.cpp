/*
 * Prepares styled characters for layout in three steps. SetInFonts gives each character a font
 * from the fallback chain of its style and size, SplitRuns groups neighbours with the same font
 * and style, and RunShaper passes each group to HarfBuzz and collects positioned glyphs. All three
 * work on the same character indexes, so runs must be split from the very text that is then
 * shaped. Line breaks get no font and travel through as single runs that end up as empty glyphs.
 */
#include "engine/ui/text/TextRuns.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <memory>
#include <tuple>

namespace Vela::Engine {

namespace {

// A style's fallback chain, and which of its fonts recent characters were found in: texts repeat
// their characters, and a CJK character is looked up in every Latin font before its own.
struct ChainInUse {
    // In order of preference, and never empty when For is called, since index 0 is the fallback
    // answer.
    std::vector<FontChoice> fonts;
    static constexpr std::size_t kRecent = 512;
    std::array<std::pair<char32_t, std::uint32_t>, kRecent> recent;

    explicit ChainInUse(std::vector<FontChoice> chain) : fonts(std::move(chain)) {
        // The filler lies outside Unicode. Zeroed slots would make U+0000 look like a character
        // already found.
        recent.fill({U'\xFFFFFFFF', 0});
    }

    const FontChoice& For(char32_t character) {
        // One slot per remainder: 65 and 577 share slot 65 and evict each other, which costs a new
        // search but never gives a wrong font.
        auto& slot = recent[character % kRecent];
        if (slot.first == character) return fonts[slot.second];
        std::uint32_t found = 0;  // the primary font's missing-glyph box when no font has it
        for (std::uint32_t i = 0; i < fonts.size(); ++i) {
            // Glyph 0 is the font's missing-glyph entry, so any other index means the font has the
            // character.
            if (fonts[i].font->GlyphFor(character) != 0) {
                found = i;
                break;
            }
        }
        slot = {character, found};
        return fonts[found];
    }
};

// Markup can only add to the base: <i> inside bold text gives BoldItalic, and nothing turns bold
// off.
FontStyle StyleOf(FontStyle base, const MarkupStyle& markup) {
    const bool bold = IsBold(base) || markup.bold, italic = IsItalic(base) || markup.italic;
    return bold ? (italic ? FontStyle::BoldItalic : FontStyle::Bold) : (italic ? FontStyle::Italic : FontStyle::Normal);
}

}  // namespace

Status SetInFonts(std::span<const StyledCharacter> text, const BaseTextStyle& base, FontLibrary& fonts,
                  std::vector<SetCharacter>& out) {
    // One fallback chain per style and size the text uses.
    std::map<std::tuple<FontStyle, int>, std::unique_ptr<ChainInUse>> chains;
    out.clear();
    out.reserve(text.size());
    ChainInUse* chain = nullptr;
    // Size -1 equals no real size, so the first character that is not a line break takes the
    // lookup below and sets chain.
    std::tuple<FontStyle, int> chainKey{FontStyle::Normal, -1};
    for (const StyledCharacter& styled : text) {
        SetCharacter set{styled, {}, base.pixelSize};
        // A size from markup replaces the base size and is held to the same limits.
        if (styled.style.size) set.pixelSize = std::clamp(static_cast<int>(styled.style.size), 1, kMaxFontPixelSize);
        if (!IsLineBreak(styled.character)) {
            const std::tuple<FontStyle, int> key{StyleOf(base.style, styled.style), set.pixelSize};
            // Neighbours mostly share a style, so the map is searched only where style or size
            // changes.
            if (key != chainKey) {
                auto found = chains.find(key);
                if (found == chains.end()) {
                    Result<std::vector<FontChoice>> made = fonts.Chain(base.family, std::get<0>(key), std::get<1>(key));
                    if (!made) return Failure{made.Error()};
                    found = chains.emplace(key, std::make_unique<ChainInUse>(std::move(*made))).first;
                }
                chain = found->second.get();
                chainKey = key;
            }
            set.font = chain->For(styled.character);
        }
        // Exactly one entry per input character, line breaks included, so indexes into text and
        // out agree.
        out.push_back(set);
    }
    return {};
}

// "ab\nc" becomes [0,2), [2,3) and [3,4). The loop runs one step past the end to close the last
// run.
void SplitRuns(std::span<const SetCharacter> text, std::vector<TextRun>& runs) {
    runs.clear();
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The whole style is compared, so even a colour change ends a run, and kerning or
        // ligatures do not reach across it.
        const bool ends = i == text.size() || IsLineBreak(text[i].styled.character) ||
                          (i > begin && (text[i].font != text[begin].font ||
                                         text[i].styled.style != text[begin].styled.style));
        if (!ends) continue;
        // Skips the empty run that would arise before a leading line break or between two in a
        // row.
        if (i > begin) runs.push_back({begin, i});
        // A line break is a run of its own, which the shaper passes through.
        if (i < text.size() && IsLineBreak(text[i].styled.character)) {
            runs.push_back({i, i + 1});
            begin = i + 1;
        } else {
            begin = i;
        }
    }
}

RunShaper::RunShaper() : m_buffer(hb_buffer_create()) {}
RunShaper::~RunShaper() { hb_buffer_destroy(m_buffer); }

// Both parts count, because the same characters shape differently in another font.
std::size_t RunShaper::RunKeyHash::operator()(const RunKey& key) const {
    return std::hash<std::u32string>{}(key.characters) ^ (std::hash<const void*>{}(key.font) * 31);
}

// Takes its text from m_characters, which the caller must fill first. The returned reference
// points into m_shaped and lasts until Shape clears it.
const RunShaper::ShapedRun& RunShaper::ShapeOnce(hb_font_t* font) {
    RunKey key{font, m_characters};
    if (auto found = m_shaped.find(key); found != m_shaped.end()) return found->second;
    // After shaping, the buffer holds glyphs instead of text, so it must be emptied before
    // characters are added again.
    hb_buffer_clear_contents(m_buffer);
    static_assert(sizeof(char32_t) == sizeof(hb_codepoint_t));
    // HarfBuzz numbers clusters by position in this array, which makes them offsets from the start
    // of the run.
    hb_buffer_add_codepoints(m_buffer, reinterpret_cast<const hb_codepoint_t*>(m_characters.data()),
                             static_cast<int>(m_characters.size()), 0, static_cast<int>(m_characters.size()));
    // Derives script and language from the characters, so it has to follow adding them.
    hb_buffer_guess_segment_properties(m_buffer);
    // Lines are laid out left to right; text set right to left is not supported.
    hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
    hb_shape(font, m_buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(m_buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(m_buffer, &count);
    ShapedRun shaped;
    for (unsigned g = 0; g < count; ++g) {
        shaped.glyphs.push_back(infos[g].codepoint);
        shaped.clusters.push_back(infos[g].cluster);
        // Positions come in 64ths of a pixel: 640 is 10 pixels.
        shaped.advances.push_back(static_cast<float>(positions[g].x_advance) / 64.0f);
        shaped.offsetsX.push_back(static_cast<float>(positions[g].x_offset) / 64.0f);
        shaped.offsetsY.push_back(static_cast<float>(positions[g].y_offset) / 64.0f);
    }
    return m_shaped.emplace(std::move(key), std::move(shaped)).first->second;
}

// Appends to out without clearing it.
void RunShaper::Shape(std::span<const SetCharacter> text, std::span<const TextRun> runs,
                      std::vector<ShapedGlyph>& out) {
    // Results are shared only among the runs of one call, so repeated words are shaped once and
    // the cache does not grow from text to text.
    m_shaped.clear();
    for (const TextRun& run : runs) {
        const SetCharacter& first = text[run.begin];
        if (IsLineBreak(first.styled.character)) {
            ShapedGlyph lineBreak;
            lineBreak.character = static_cast<std::uint32_t>(run.begin);
            out.push_back(lineBreak);
            continue;
        }
        m_characters.clear();
        for (std::size_t i = run.begin; i < run.end; ++i) m_characters.push_back(text[i].styled.character);
        // A run has one font and style throughout, so its first character speaks for all.
        const ShapedRun& shaped = ShapeOnce(first.font.font->Shaper());
        // Emboldening widens each glyph by the stroke FreeType adds (a 24th of the size).
        const float boldWidening = first.font.syntheticBold ? static_cast<float>(first.pixelSize) / 24.0f : 0.0f;
        // The glyph count can differ from the character count, as when a ligature joins two
        // letters. Each glyph is tied back by its cluster: cluster 2 in a run starting at 5 is
        // character 7.
        for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
            out.push_back({.font = first.font,
                           .glyph = shaped.glyphs[g],
                           .advance = shaped.advances[g] + boldWidening,
                           .offsetX = shaped.offsetsX[g],
                           .offsetY = shaped.offsetsY[g],
                           .character = static_cast<std::uint32_t>(run.begin + shaped.clusters[g])});
        }
    }
}

}  // namespace Vela::Engine
