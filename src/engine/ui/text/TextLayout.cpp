/*
 * Turns a UTF-8 string and its settings into lines and glyphs placed in pixels. Layout checks the
 * settings, decodes the text, resolves markup, then runs Shape, BreakLines and Place in that
 * order, since each reads what the one before produced. Best fit repeats shaping and breaking at
 * several sizes before the final pass. The shaped text lives in m_shaped, which every Shape call
 * overwrites, so line spans are only meaningful until the next one. Spans index glyphs, and glyphs
 * index characters, which carry style and source position. A glyph without a font stands for a
 * line break throughout.
 */
#include "engine/ui/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/text/Utf8.h"

namespace Vela::Engine {

namespace {

// Widths are sums of fractional advances; a line that is wider by less than this still fits.
constexpr float kFitTolerance = 0.01f;

// U+00A0 is left out, so a box at the end of a line keeps its width when trailing spaces are
// trimmed.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line, and that which must not end one. Letters and ideographs
// are most of any text and are ruled out first.
bool IsClosingPunctuation(char32_t c) {
    // ASCII is settled here, so "end." never leaves its full stop to start the next line.
    if (c < 0x80) return c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':' || c == ')' ||
                         c == ']' || c == '}';
    // Between U+0080 and U+1FFF, and from U+3040 up to U+FEFF, only the middle dot counts; the
    // rest skips the string search.
    if ((c >= 0x3040 && c < 0xFF00) || c < 0x2000) return c == U'·';
    constexpr std::u32string_view kClosing = U"，。、！？；：）」』】》〉”’…";
    return kClosing.find(c) != std::u32string_view::npos;
}
bool IsOpeningPunctuation(char32_t c) {
    // These ranges hold none of the characters listed below. ASCII brackets fall in them too, so
    // "(" is not treated as opening punctuation.
    if (c < 0x2000 || (c >= 0x3040 && c < 0xFF00)) return false;
    constexpr std::u32string_view kOpening = U"（「『【《〈“‘";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Whether a line may break between two neighbouring characters.
bool MayBreakBetween(char32_t before, char32_t after) {
    // The prohibitions come first because they override the permissions below: "好。" stays together
    // although both characters count as CJK, and a space stays on the line it follows.
    if (IsSpace(after) || IsClosingPunctuation(after) || IsOpeningPunctuation(before)) return false;
    // So "a b" may break before "b" and "你a" between the two, but "ab" may not break at all.
    return IsSpace(before) || IsCjk(before) || IsCjk(after);
}

// Rounds half away from zero, inline (std::lround is a library call, and this runs per glyph).
int RoundToInt(float value) { return static_cast<int>(value + (value >= 0 ? 0.5f : -0.5f)); }

// The isfinite test rejects infinity, which would pass the comparison alone.
bool IsFiniteAtLeast(float value, float minimum) { return std::isfinite(value) && value >= minimum; }

// A side of a <quad/> box in pixels: its share of the box's size (the text's size when unset).
float BoxSide(const MarkupStyle& style, std::uint16_t share, int pixelSize) {
    // A box of size 20 with a share of 384 gives 20 * 384 / 256 = 30 pixels. Without its own size
    // the box follows pixelSize, so it grows and shrinks with best fit.
    const float size = style.boxSize ? float(style.boxSize) : float(pixelSize);
    return size * float(share) / 256.0f;
}

// A size such as 0.4 rounds to 0 and is raised to 1, so later steps get a size of at least one
// pixel.
int PixelSizeOf(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, kMaxFontPixelSize); }

// Both best-fit sizes must be valid numbers even when bestFit is off; only their order is left
// unchecked then. The first bad number decides the message.
Status Check(const TextSettings& settings) {
    const struct {
        const char* name;
        float value;
        float minimum;
    } numbers[] = {
        {"rectangle width", settings.width, 0},       {"rectangle height", settings.height, 0},
        {"line spacing", settings.lineSpacing, 0},    {"font size", settings.fontSize, 1e-3f},
        {"best-fit minimum size", settings.bestFitMinSize, 1e-3f},
        {"best-fit maximum size", settings.bestFitMaxSize, 1e-3f},
    };
    for (const auto& number : numbers)
        if (!IsFiniteAtLeast(number.value, number.minimum))
            return Failure{std::string("text layout: the ") + number.name + " " + std::to_string(number.value) +
                           " is not a finite number of at least " + std::to_string(number.minimum)};
    if (settings.bestFit && settings.bestFitMinSize > settings.bestFitMaxSize)
        return Failure{"text layout: the best-fit minimum size is larger than the maximum"};
    return {};
}

}  // namespace

Result<LaidOutText> TextLayout::Layout(std::string_view text, const TextSettings& settings) {
    // Refusing here, before any member is touched, keeps NaN and infinity out of the comparisons
    // and roundings below.
    if (Status checked = Check(settings); !checked) return Failure{checked.Error()};
    bool cut = false;
    DecodeUtf8(text, kMaxLayoutCharacters, m_decoded, &cut);
    ApplyMarkup(m_decoded, settings.richText, m_styled);
    const bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;

    int pixelSize = PixelSizeOf(settings.fontSize);
    if (settings.bestFit) {
        // The largest size that fits: fitting only gets harder as the size grows.
        int low = PixelSizeOf(settings.bestFitMinSize), high = PixelSizeOf(settings.bestFitMaxSize);
        // Set before the search, so the minimum size is the answer when no size fits.
        pixelSize = low;
        while (low <= high) {
            // With sizes 10 to 40 the first try is 25; if it fits the next is 33, otherwise 17. 31
            // sizes take at most five tries.
            const int size = low + (high - low) / 2;
            if (Status shaped = Shape(m_styled, settings, size); !shaped) return Failure{shaped.Error()};
            const std::vector<LineSpan> lines = BreakLines(m_shaped, wrap, settings.width);
            // With wrapping on, width is handled by breaking lines, so only the height decides.
            // Without it, the widest line must fit too.
            const bool fitsWidth = wrap || std::all_of(lines.begin(), lines.end(), [&](const LineSpan& line) {
                                       return line.width <= settings.width + kFitTolerance;
                                   });
            const bool fits =
                fitsWidth && HeightOf(m_shaped, lines, settings.lineSpacing) <= settings.height + kFitTolerance;
            if (fits) pixelSize = size, low = size + 1;
            else high = size - 1;
        }
    }

    // Needed even after best fit, because m_shaped holds the last size tried, which may be one
    // that did not fit.
    if (Status shaped = Shape(m_styled, settings, pixelSize); !shaped) return Failure{shaped.Error()};
    const std::vector<LineSpan> lines = BreakLines(m_shaped, wrap, settings.width);
    LaidOutText out = Place(m_shaped, lines, settings, pixelSize);
    out.cut = cut;
    // Counted before markup is removed, so tag characters are included and each glyph's source is
    // an index below this number.
    out.characters = static_cast<std::uint32_t>(m_decoded.size());
    // Measured over all the lines, so it also covers those that Place drops by truncation.
    out.preferredHeight = HeightOf(m_shaped, lines, settings.lineSpacing);
    if (wrap) {
        // Wrapped lines are no wider than their breaks allow, so the natural width has to be
        // summed anew from the glyphs.
        out.preferredWidth = UnwrappedWidth(m_shaped);
    } else {
        for (const LineSpan& line : lines) out.preferredWidth = std::max(out.preferredWidth, line.width);
    }
    return out;
}

Status TextLayout::Shape(std::span<const StyledCharacter> text, const TextSettings& settings, int pixelSize) {
    const BaseTextStyle base{settings.font, settings.style, pixelSize};
    // Fetched even if markup changes the size or style of every character, because baseFont gives
    // empty lines their height.
    Result<std::vector<FontChoice>> own = m_fonts.Chain(settings.font, settings.style, pixelSize);
    if (!own) return Failure{"text layout: " + own.Error()};
    if (Status set = SetInFonts(text, base, m_fonts, m_shaped.characters); !set) return set;
    m_shaped.baseFont = own->front().font;
    // The shaper appends to this vector, so glyphs from an earlier size or text must go first.
    m_shaped.glyphs.clear();
    m_shaped.glyphs.reserve(m_shaped.characters.size());
    SplitRuns(m_shaped.characters, m_runs);
    m_shaper.Shape(m_shaped.characters, m_runs, m_shaped.glyphs);
    // A <quad/> box takes its own width, whatever its stand-in character's glyph is.
    for (ShapedGlyph& glyph : m_shaped.glyphs) {
        const MarkupStyle& style = m_shaped.characters[glyph.character].styled.style;
        // The font test passes over line breaks, which must keep their zero advance.
        if (!style.box || !glyph.font.font) continue;
        glyph.advance = BoxSide(style, style.boxWidth, pixelSize);
        glyph.offsetX = glyph.offsetY = 0;
    }
    return {};
}

// trailingSpaces holds the width of the spaces since the last visible glyph. Advances of 7, 7, 4
// and 4 for "ab" and two spaces give a pen of 22 less 8, so 14.
float TextLayout::UnwrappedWidth(const Shaped& shaped) {
    float widest = 0, pen = 0, trailingSpaces = 0;
    for (const ShapedGlyph& glyph : shaped.glyphs) {
        if (!glyph.font.font) {  // "\n"
            widest = std::max(widest, pen - trailingSpaces);
            pen = trailingSpaces = 0;
            continue;
        }
        pen += glyph.advance;
        trailingSpaces = IsSpace(shaped.characters[glyph.character].styled.character) ? trailingSpaces + glyph.advance : 0;
    }
    return std::max(widest, pen - trailingSpaces);
}

// Greedy breaking: a line grows until a glyph would pass the width, then ends at the last
// permitted break, or right before that glyph if there was none. Spans are half-open and leave out
// the line-break glyph. Text ending in a line break yields a final empty line, while empty text
// yields no lines.
std::vector<TextLayout::LineSpan> TextLayout::BreakLines(const Shaped& shaped, bool wrap, float width) const {
    const auto& glyphs = shaped.glyphs;
    const auto characterOf = [&](std::size_t glyph) { return shaped.characters[glyphs[glyph].character].styled.character; };
    const auto widthOf = [&](std::size_t begin, std::size_t end) {
        while (end > begin && IsSpace(characterOf(end - 1))) --end;
        float sum = 0;
        for (std::size_t g = begin; g < end; ++g) sum += glyphs[g].advance;
        return sum;
    };
    std::vector<LineSpan> lines;
    if (glyphs.empty()) return lines;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t begin = 0, lastBreak = kNone;
    float pen = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (!glyphs[g].font.font) {  // "\n"
            lines.push_back({begin, g, widthOf(begin, g)});
            begin = g + 1, pen = 0, lastBreak = kNone;
            continue;
        }
        // Glyphs shaped from the same character are never parted. Requiring g > begin gives every
        // line at least one glyph, so even a width of 0 makes progress.
        const bool startsCharacter = g > begin && glyphs[g].character != glyphs[g - 1].character;
        if (wrap && startsCharacter) {
            const char32_t current = characterOf(g);
            if (MayBreakBetween(characterOf(g - 1), current)) lastBreak = g;
            // A space may hang over the edge, as it is not counted in the line's width; the next
            // visible character triggers the break.
            if (pen + glyphs[g].advance > width + kFitTolerance && !IsSpace(current)) {
                const std::size_t cutAt = lastBreak != kNone ? lastBreak : g;
                lines.push_back({begin, cutAt, widthOf(begin, cutAt)});
                begin = cutAt, lastBreak = kNone, pen = 0;
                // Glyphs after the break move to the new line, so their advances are counted
                // again. At width 30 with advances of 10, "a bcd" overflows at "c", cuts before
                // "b" and restarts the pen at 10.
                for (std::size_t k = cutAt; k < g; ++k) pen += glyphs[k].advance;
            }
        }
        pen += glyphs[g].advance;
    }
    lines.push_back({begin, glyphs.size(), widthOf(begin, glyphs.size())});
    return lines;
}

namespace {

struct LineMetrics {
    float ascender = 0, height = 0;
};

}  // namespace

// The line box of glyphs [begin, end): the tallest font on it, or the text's own font when empty.
static LineMetrics MetricsOf(std::span<const ShapedGlyph> glyphs, const Font& fallback) {
    LineMetrics metrics;
    for (const ShapedGlyph& glyph : glyphs) {
        if (!glyph.font.font) continue;
        // Ascender and height are maximised separately, so they can come from two different fonts
        // on a mixed line.
        metrics.ascender = std::max(metrics.ascender, glyph.font.font->Ascender());
        metrics.height = std::max(metrics.height, glyph.font.font->LineHeight());
    }
    if (metrics.height == 0) metrics = {fallback.Ascender(), fallback.LineHeight()};
    return metrics;
}

float TextLayout::HeightOf(const Shaped& shaped, std::span<const LineSpan> lines, float lineSpacing) const {
    if (lines.empty()) return 0;
    float height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::span glyphs(shaped.glyphs.data() + lines[i].begin, lines[i].end - lines[i].begin);
        const float lineHeight = MetricsOf(glyphs, *shaped.baseFont).height;
        // Spacing applies between lines and not below the last one, matching Place: three 20-pixel
        // lines at spacing 1.5 give 30 + 30 + 20 = 80.
        height += i + 1 < lines.size() ? lineHeight * lineSpacing : lineHeight;
    }
    return height;
}

LaidOutText TextLayout::Place(const Shaped& shaped, std::span<const LineSpan> lines, const TextSettings& settings,
                              int pixelSize) {
    LaidOutText out;
    out.fontSize = static_cast<float>(pixelSize);
    if (lines.empty()) return out;
    const Font& base = *shaped.baseFont;

    // Line boxes top to bottom; truncation keeps the lines that end inside the rectangle.
    float top = 0;
    for (const LineSpan& span : lines) {
        const std::span glyphs(shaped.glyphs.data() + span.begin, span.end - span.begin);
        const LineMetrics metrics = MetricsOf(glyphs, base);
        // Stopping at the first line that does not fit keeps out.lines a prefix of lines, so both
        // can share an index below. In a height of 50, 20-pixel lines at spacing 1 stop after two.
        if (settings.verticalOverflow == VerticalOverflow::Truncate &&
            top + metrics.height > settings.height + kFitTolerance)
            break;
        out.lines.push_back({.x = 0, .top = top, .baselineY = top + metrics.ascender, .width = span.width,
                             .height = metrics.height});
        top += metrics.height * settings.lineSpacing;
    }
    if (out.lines.empty()) return out;

    // Relies on TextAlignment listing its values row by row, three to a row. LowerCenter is 7: 7 %
    // 3 = 1 gives a share of 0.5 across, and 7 / 3 = 2 gives 1.0 down.
    const int alignment = static_cast<int>(settings.alignment);
    const float horizontalShare = static_cast<float>(alignment % 3) / 2.0f;
    const float verticalShare = static_cast<float>(alignment / 3) / 2.0f;
    const float textHeight = out.lines.back().top + out.lines.back().height;
    // Negative when overflowing text is taller than the rectangle, so middle alignment lets it
    // stick out equally at top and bottom.
    const float shiftY = (settings.height - textHeight) * verticalShare;
    out.glyphs.reserve(lines[out.lines.size() - 1].end - lines[0].begin);
    m_recentGlyphs.resize(kRecentGlyphs);
    // A new number makes all remembered metrics stale without clearing the table. It is at least 1
    // here, so untouched slots, which hold 0, never match.
    ++m_placing;

    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        TextLine& line = out.lines[i];
        line.top += shiftY;
        line.baselineY += shiftY;
        line.x = (settings.width - line.width) * horizontalShare;
        line.firstGlyph = static_cast<std::uint32_t>(out.glyphs.size());
        // Rounded once per line, so all its glyphs stand on the same pixel row.
        const int baseline = RoundToInt(line.baselineY);
        // The pen stays fractional and only positions are rounded, so errors do not add up:
        // advances of 7.4 from 0 place glyphs at 0, 7, 15 and 22.
        float pen = line.x;
        for (std::size_t g = lines[i].begin; g < lines[i].end; ++g) {
            const ShapedGlyph& shapedGlyph = shaped.glyphs[g];
            if (!shapedGlyph.font.font) continue;
            const GlyphKey key{shapedGlyph.font.font->Id(), shapedGlyph.glyph, shapedGlyph.font.syntheticBold,
                               shapedGlyph.font.syntheticItalic};
            // Different glyphs can share a slot, hence the full key comparison; a clash merely
            // costs another cache query.
            RecentGlyph& recent = m_recentGlyphs[(key.glyph * 31u + key.font) % kRecentGlyphs];
            if (recent.placing != m_placing || !(recent.key == key))
                recent = {key, m_glyphs.MetricsOf(shapedGlyph.font, shapedGlyph.glyph), m_placing};
            const MarkupStyle& style = shaped.characters[shapedGlyph.character].styled.style;
            if (style.box) {
                // A box stands on the baseline and draws nothing itself.
                const int boxHeight = RoundToInt(BoxSide(style, style.boxHeight, pixelSize));
                out.glyphs.push_back({
                    .key = key,
                    .font = shapedGlyph.font.font,
                    .glyph = shapedGlyph.glyph,
                    .x = RoundToInt(pen),
                    .y = baseline - boxHeight,
                    .width = RoundToInt(shapedGlyph.advance),
                    .height = boxHeight,
                    .color = style.hasColor ? ColorFromRgba(style.rgba) : settings.color,
                    .source = shaped.characters[shapedGlyph.character].styled.source,
                    .box = true,
                });
                pen += shapedGlyph.advance;
                continue;
            }
            const GlyphCache::Metrics& bitmap = recent.metrics;
            // Pixel y runs down while offsetY and the bitmap's top run up from the baseline, so
            // both are subtracted: baseline 20 and top 11 put the bitmap at y 9.
            out.glyphs.push_back({
                .key = key,
                .font = shapedGlyph.font.font,
                .glyph = shapedGlyph.glyph,
                .x = RoundToInt(pen + shapedGlyph.offsetX) + bitmap.left,
                .y = baseline - RoundToInt(shapedGlyph.offsetY) - bitmap.top,
                .width = bitmap.width,
                .height = bitmap.height,
                .color = style.hasColor ? ColorFromRgba(style.rgba) : settings.color,
                .source = shaped.characters[shapedGlyph.character].styled.source,
            });
            pen += shapedGlyph.advance;
        }
        line.glyphCount = static_cast<std::uint32_t>(out.glyphs.size()) - line.firstGlyph;
    }
    return out;
}

}  // namespace Vela::Engine
