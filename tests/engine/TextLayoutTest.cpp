// Text layout on the system's real fonts (DejaVu Sans and WenQuanYi Micro Hei): wrapping,
// alignment, best fit, markup, fallback, glyph bitmaps and bad input, checked against measured
// widths and placed glyphs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/text/TextLayout.h"
#include "engine/ui/text/Utf8.h"

namespace Vela::Engine {
namespace {

// Gives each test its own font library, glyph cache and layout, so cache counts start afresh and
// one test's fonts or bitmaps cannot influence another.
class TextLayoutTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
    // without its fonts.
    void SetUp() override { ASSERT_TRUE(fonts.AddDefaults().Ok()); }

    // ASSERT cannot be used in a function that returns a value. On an error the failure is
    // recorded and an empty layout returned, so callers should check sizes before they index into
    // it.
    LaidOutText Lay(std::string_view text, TextSettings settings) {
        Result<LaidOutText> laid = layout.Layout(text, settings);
        EXPECT_TRUE(laid.Ok()) << laid.Error();
        return laid ? *laid : LaidOutText{};
    }

    // The unwrapped width of a text at a size.
    float WidthOf(std::string_view text, float size = 16) {
        // Both overflow modes are opened up so that no rectangle wraps or cuts the text, and the
        // preferred width is that of the text on one line.
        TextSettings settings;
        settings.fontSize = size;
        settings.horizontalOverflow = HorizontalOverflow::Overflow;
        settings.verticalOverflow = VerticalOverflow::Overflow;
        return Lay(text, settings).preferredWidth;
    }

    // The input characters of the glyphs of a line (or of all lines), as placed.
    static std::u32string Placed(const LaidOutText& laid, std::string_view text, int line = -1) {
        // A glyph's source counts decoded characters, not bytes, so the text is decoded again to
        // look them up. Characters that placed no glyph, such as newlines and markup tags, are
        // missing from the result.
        const std::vector<char32_t> decoded = DecodeUtf8(text, kMaxLayoutCharacters * 2);
        std::u32string out;
        std::size_t begin = 0, end = laid.glyphs.size();
        // The glyphs of a line are one continuous run in the shared array; with line -1 the full
        // range stays.
        if (line >= 0) begin = laid.lines[line].firstGlyph, end = begin + laid.lines[line].glyphCount;
        for (std::size_t g = begin; g < end; ++g) out.push_back(decoded[laid.glyphs[g].source]);
        return out;
    }

    // A wrapped line may still carry the space it was broken at as a glyph, so trailing spaces are
    // removed before lines are compared.
    static std::u32string Trimmed(std::u32string text) {
        while (!text.empty() && text.back() == U' ') text.pop_back();
        return text;
    }

    // Takes the first entry of the fallback chain. Tests compare the returned pointer with a
    // glyph's font, which relies on the library handing out the same object for the same family,
    // style and size.
    const Font* FontOf(std::string_view family, FontStyle style, int size) {
        return fonts.Chain(family, style, size)->front().font;
    }

    FontLibrary fonts;
    GlyphCache glyphs;
    // Built from the two members above, so it must stay declared after them: members are
    // initialised in declaration order.
    TextLayout layout{fonts, glyphs};
};

TEST_F(TextLayoutTest, LatinSentenceWrapsGreedilyAtSpaces) {
    const std::string sentence = "The quick brown fox jumps over the lazy dog and runs far away";
    TextSettings settings;
    settings.fontSize = 16;
    // The extra pixel absorbs rounding but is far too little for another word, so the first break
    // is known in advance.
    settings.width = WidthOf("The quick brown fox") + 1;
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const LaidOutText laid = Lay(sentence, settings);

    ASSERT_GE(laid.lines.size(), 3u);
    EXPECT_EQ(Trimmed(Placed(laid, sentence, 0)), U"The quick brown fox");
    // Every line fits, and the next word would not have fitted on it.
    std::u32string rebuilt;
    for (std::size_t i = 0; i < laid.lines.size(); ++i) {
        EXPECT_LE(laid.lines[i].width, settings.width);
        const std::u32string line = Trimmed(Placed(laid, sentence, static_cast<int>(i)));
        // Puts back the space that trimming took off between two lines, so the joined text can be
        // compared with the whole sentence; a lost or doubled character would show there.
        rebuilt += line + (i + 1 < laid.lines.size() ? U" " : U"");
        if (i + 1 == laid.lines.size()) break;
        const std::u32string next = Placed(laid, sentence, static_cast<int>(i + 1));
        const std::u32string nextWord = next.substr(0, next.find(U' '));
        std::string probe;
        // Narrowing to char is harmless because the sentence is plain ASCII.
        for (char32_t c : line + U" " + nextWord) probe.push_back(static_cast<char>(c));
        // Measures the line with the next word added. If that were to fit, the break came too
        // early and the wrapping was not greedy.
        EXPECT_GT(WidthOf(probe), settings.width) << probe;
    }
    EXPECT_EQ(rebuilt, U"The quick brown fox jumps over the lazy dog and runs far away");
    // Lines stack down at the font's line height.
    EXPECT_GT(laid.lines[1].baselineY, laid.lines[0].baselineY + 10);
}

TEST_F(TextLayoutTest, RepeatedRunsPlaceTheirOwnCharactersAlike) {
    // Each repeat of a word is shaped once per layout; every repeat still names its own
    // characters and keeps the spacing the first one got, bold ones widened as bold.
    const std::string text = "Away 你好 Away 你好 <b>Away</b> Away";
    TextSettings settings;
    settings.fontSize = 16;
    settings.horizontalOverflow = HorizontalOverflow::Overflow;
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const LaidOutText laid = Lay(text, settings);
    EXPECT_EQ(Trimmed(Placed(laid, text)), U"Away 你好 Away 你好 Away Away");
    const std::vector<char32_t> decoded = DecodeUtf8(text, kMaxLayoutCharacters);
    std::vector<std::size_t> starts;  // the glyph of each "A"
    for (std::size_t g = 0; g < laid.glyphs.size(); ++g)
        if (decoded[laid.glyphs[g].source] == U'A') starts.push_back(g);
    // The source positions lead back to the original text, so a repeat that reused the first
    // word's positions would still count as an "A"; the comparison of the placed text above
    // catches that case.
    ASSERT_EQ(starts.size(), 4u);
    // Distance from the "A" to the "y" three glyphs on, which covers three advances together with
    // any kerning between them.
    auto span = [&](std::size_t g) { return laid.glyphs[g + 3].x - laid.glyphs[g].x; };
    EXPECT_EQ(span(starts[1]), span(starts[0]));
    // Index 2 is the bold word. Index 3 comes after it and must be back at the normal spacing, so
    // the bold widths may not leak into the reused run.
    EXPECT_EQ(span(starts[3]), span(starts[0]));
    EXPECT_GT(span(starts[2]), span(starts[0])) << "the bold word is wider";
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_EQ(laid.glyphs[starts[k] + 1].glyph, laid.glyphs[starts[0] + 1].glyph);
}

TEST_F(TextLayoutTest, ChineseWrapsBetweenAnyTwoCharacters) {
    const std::string text = "你好世界你好世界你好世界";
    TextSettings settings;
    settings.fontSize = 16;
    // Five characters fit with half a pixel to spare, so the twelve characters divide into lines
    // of 5, 5 and 2.
    settings.width = WidthOf("你好世界你") + 0.5f;
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const LaidOutText laid = Lay(text, settings);
    ASSERT_EQ(laid.lines.size(), 3u);
    EXPECT_EQ(Placed(laid, text, 0), U"你好世界你");
    EXPECT_EQ(Placed(laid, text, 1), U"好世界你好");
    EXPECT_EQ(Placed(laid, text, 2), U"世界");

    // A Latin word after Chinese moves to the next line whole; closing punctuation does not start one.
    const struct {
        std::string text, fitting;
        std::u32string first, second;
    } cases[] = {
        {"你好world", "你好wor", U"你好", U"world"},
        {"你好世，界", "你好世，", U"你好", U"世，界"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Half a pixel too narrow for the fitting text, so its last character no longer fits. For
        // "你好world" a break inside the word would leave "你好wo" on the first line; the whole word
        // moves instead. For "你好世，界" the comma is what does not fit, and as it may not begin a
        // line it takes "世" down with it.
        settings.width = WidthOf(c.fitting) - 0.5f;
        const LaidOutText mixed = Lay(c.text, settings);
        ASSERT_EQ(mixed.lines.size(), 2u);
        EXPECT_EQ(Placed(mixed, c.text, 0), c.first);
        EXPECT_EQ(Placed(mixed, c.text, 1), c.second);
    }
}

TEST_F(TextLayoutTest, NewlinesBreakAndTruncateDropsWholeLines) {
    TextSettings settings;
    settings.fontSize = 16;
    settings.width = 300;
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const LaidOutText all = Lay("one\ntwo\nthree", settings);
    ASSERT_EQ(all.lines.size(), 3u);
    EXPECT_EQ(Placed(all, "one\ntwo\nthree", 2), U"three");

    settings.verticalOverflow = VerticalOverflow::Truncate;
    // The bottom of the second line plus one pixel, which leaves the third line without room.
    settings.height = all.lines[1].top + all.lines[1].height + 1;  // room for two lines
    const LaidOutText cut = Lay("one\ntwo\nthree", settings);
    ASSERT_EQ(cut.lines.size(), 2u);
    // The newlines themselves place no glyphs, so the two lines read as one string.
    EXPECT_EQ(Placed(cut, "one\ntwo\nthree"), U"onetwo");
    // The preferred height still counts the dropped line, so a caller can learn how much room the
    // full text needs.
    EXPECT_FLOAT_EQ(cut.preferredHeight, all.preferredHeight);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
    const struct {
        TextAlignment alignment;
        float horizontal, vertical;  // 0 start, 0.5 centre, 1 end
    } cases[] = {
        {TextAlignment::UpperLeft, 0, 0},     {TextAlignment::UpperCenter, 0.5f, 0},
        {TextAlignment::UpperRight, 1, 0},    {TextAlignment::MiddleLeft, 0, 0.5f},
        {TextAlignment::MiddleCenter, 0.5f, 0.5f}, {TextAlignment::MiddleRight, 1, 0.5f},
        {TextAlignment::LowerLeft, 0, 1},     {TextAlignment::LowerCenter, 0.5f, 1},
        {TextAlignment::LowerRight, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        TextSettings settings;
        settings.fontSize = 20;
        settings.width = 300;
        settings.height = 120;
        settings.alignment = c.alignment;
        const LaidOutText laid = Lay("Hello world", settings);
        ASSERT_EQ(laid.lines.size(), 1u);
        const TextLine& line = laid.lines[0];
        // One formula serves the three cases: with factor 0 the line starts at 0, with 0.5 its
        // middle is at 150, and with 1 its right end is at 300. The vertical check does the same
        // with 0, 60 and 120.
        EXPECT_NEAR(line.x + line.width * c.horizontal, 300 * c.horizontal, 1);
        EXPECT_NEAR(line.top + line.height * c.vertical, 120 * c.vertical, 1);
        // The ink follows the line: its right edge ends at the rectangle's when right-aligned.
        const PlacedGlyph& last = laid.glyphs.back();
        const PlacedGlyph& first = laid.glyphs.front();
        // The ink of a letter may stop short of its advance or begin slightly after the pen
        // position, so the ink gets a tolerance of two pixels where the line box gets one.
        if (c.horizontal == 1) {
            EXPECT_NEAR(last.x + last.width, 300, 2);
        }
        if (c.horizontal == 0) {
            EXPECT_NEAR(first.x, 0, 2);
        }
        for (const PlacedGlyph& glyph : laid.glyphs) {
            EXPECT_GE(glyph.y, line.top - 1);
            EXPECT_LE(glyph.y + glyph.height, line.top + line.height + 1);
        }
    }
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
    const std::string text = "A long text that cannot fit a small box at a large size, 很长的文字";
    TextSettings settings;
    settings.width = 120;
    settings.height = 60;
    settings.bestFit = true;
    settings.bestFitMinSize = 6;
    settings.bestFitMaxSize = 60;
    const LaidOutText fitted = Lay(text, settings);
    // The result lies strictly inside the allowed range of 6 to 60, so the size was decided by the
    // box and not by one of the limits.
    EXPECT_GT(fitted.fontSize, 6);
    EXPECT_LT(fitted.fontSize, 30);
    EXPECT_LE(fitted.preferredHeight, settings.height);
    // Lays the text out again at the chosen size with nothing cut off. An equal line count rules
    // out that the fit was reached by truncating.
    TextSettings untruncated = settings;
    untruncated.bestFit = false;
    untruncated.fontSize = fitted.fontSize;
    untruncated.verticalOverflow = VerticalOverflow::Overflow;
    EXPECT_EQ(fitted.lines.size(), Lay(text, untruncated).lines.size());  // no line was dropped

    settings.bestFit = false;
    settings.fontSize = fitted.fontSize + 1;
    // One size larger no longer fits, which makes the chosen size the largest. The preferred
    // height includes truncated lines, so the check holds although the overflow mode was left
    // alone.
    EXPECT_GT(Lay(text, settings).preferredHeight, settings.height);
}

// Well-formed tags vanish from the placed text. A tag without its partner, with an unknown name or
// with a value that cannot be read stays visible as typed, and so does every tag when rich text is
// off.
TEST_F(TextLayoutTest, RichTextMarkupStylesAndHidesItsTags) {
    const struct {
        std::string text;
        bool richText;
        std::u32string placed;
    } cases[] = {
        {"a<color=#FF0000>bc</color>d", true, U"abcd"},
        {"<b>x</b><i>y</i><size=30>z</size>", true, U"xyz"},
        {"<color=red><b>a</b></color>", true, U"a"},
        {"<b>unclosed", true, U"<b>unclosed"},
        {"closed</b>", true, U"closed</b>"},
        {"<color=nope>x</color>", true, U"<color=nope>x</color>"},
        {"<size=abc>x</size>", true, U"<size=abc>x</size>"},
        {"<u>x</u>", true, U"<u>x</u>"},
        {"a<b>c", true, U"a<b>c"},
        {"<b>x</b>", false, U"<b>x</b>"},
    };
    TextSettings settings;
    // Wide enough to keep every case on one line, so wrapping cannot affect the comparison.
    settings.width = 1000;
    settings.height = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings.richText = c.richText;
        EXPECT_EQ(Placed(Lay(c.text, settings), c.text), c.placed);
    }
}

TEST_F(TextLayoutTest, RichTextSpansApplyToTheirGlyphs) {
    TextSettings settings;
    settings.width = 1000;
    settings.height = 200;
    settings.fontSize = 16;
    settings.color = {0, 0, 0, 1};
    // The colours are nested: closing the inner one must bring back the outer one for "d", and
    // closing the outer one the base colour for "e". The last two digits of the first colour are
    // its alpha, 0x80, which is 128 of 255.
    const std::string coloured = "a<color=#FF000080>b<color=blue>c</color>d</color>e";
    const LaidOutText laid = Lay(coloured, settings);
    ASSERT_EQ(Placed(laid, coloured), U"abcde");
    const Color black{0, 0, 0, 1}, halfRed{1, 0, 0, 128 / 255.0f}, blue{0, 0, 1, 1};
    const Color expected[] = {black, halfRed, blue, halfRed, black};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(laid.glyphs[i].color, expected[i]) << i;

    // The same letter four times, so differences between the glyphs come from the tags alone.
    const LaidOutText styled = Lay("x<b>x</b><i>x</i><size=32>x</size>", settings);
    ASSERT_EQ(styled.glyphs.size(), 4u);
    EXPECT_EQ(styled.glyphs[0].font, FontOf(kLatinFontFamily, FontStyle::Normal, 16));
    EXPECT_EQ(styled.glyphs[1].font, FontOf(kLatinFontFamily, FontStyle::Bold, 16));
    EXPECT_NE(styled.glyphs[1].font, styled.glyphs[0].font);
    EXPECT_EQ(styled.glyphs[2].font, FontOf(kLatinFontFamily, FontStyle::Italic, 16));
    EXPECT_EQ(styled.glyphs[3].font->PixelSize(), 32);
    EXPECT_GT(styled.glyphs[3].height, styled.glyphs[0].height);

    // WenQuanYi has no bold file: its bold is emboldened, and inks more pixels.
    const LaidOutText chinese = Lay("字<b>字</b>", settings);
    ASSERT_EQ(chinese.glyphs.size(), 2u);
    // Both glyphs share one font object, so the flag in the glyph key is what keeps the plain and
    // the bold bitmap apart in the cache.
    EXPECT_EQ(chinese.glyphs[0].font, chinese.glyphs[1].font);
    EXPECT_TRUE(chinese.glyphs[1].key.syntheticBold);
    // Adds up the coverage of all pixels, so both thicker strokes and darker edges raise the
    // result.
    const auto ink = [&](const PlacedGlyph& glyph) {
        int sum = 0;
        for (std::uint8_t value : glyphs.Find(glyph.key)->coverage) sum += value;
        return sum;
    };
    EXPECT_GT(ink(chinese.glyphs[1]), ink(chinese.glyphs[0]));
}

// A quad's box is its size times its width and height factors: size 10 with 2.5 and 0.5 gives 25
// by 5. Without a size the text's own 20 is used, and without factors the box is square. Factors
// that are not finite, negative or too large, and tags that are not properly formed, leave the tag
// as visible text.
TEST_F(TextLayoutTest, AQuadTagReservesABoxOnItsFirstCharacter) {
    TextSettings settings;
    settings.fontSize = 20;
    settings.horizontalOverflow = HorizontalOverflow::Overflow;
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const float ab = WidthOf("ab", 20);
    const struct {
        std::string tag;
        float width, height;  // 0: not a box, shown as text
    } cases[] = {
        {"<quad material=1 size=24 x=0 y=0 width=1 height=1 />", 24, 24},
        {"<quad size=10 width=2.5 height=0.5 />", 25, 5},
        {"<quad />", 20, 20},  // the text's size
        {"<quad/>", 20, 20},
        {"<quad size=24 width=nan />", 0, 0},
        {"<quad size=24 width=inf />", 0, 0},
        {"<quad size=24 width=-1 />", 0, 0},
        {"<quad size=24 width=65 />", 0, 0},
        {"<quad size=99999 />", 0, 0},
        {"<quad size=24 width />", 0, 0},
        {"<quad size=24>", 0, 0},
        {"<quadsize=24 />", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string text = "a" + c.tag + "b";
        const LaidOutText laid = Lay(text, settings);
        const PlacedGlyph* box = nullptr;
        for (const PlacedGlyph& glyph : laid.glyphs)
            if (glyph.box) box = &glyph;
        if (c.width == 0) {
            EXPECT_FALSE(box) << c.tag;
            // The typed-out tag is many characters long, so the text has to become clearly wider
            // than "ab" alone; a refused tag that simply vanished would fail here.
            EXPECT_GT(laid.preferredWidth, ab + 10) << "shown as text: " << c.tag;
            continue;
        }
        ASSERT_TRUE(box) << c.tag;
        // The "a" is character 0, so the tag's opening bracket is character 1.
        EXPECT_EQ(box->source, 1u) << "on the tag's first character: " << c.tag;
        EXPECT_EQ(box->width, int(std::lround(c.width))) << c.tag;
        EXPECT_EQ(box->height, int(std::lround(c.height))) << c.tag;
        EXPECT_NEAR(laid.preferredWidth, ab + c.width, 1.0f) << c.tag;
        // One glyph each for "a", the box and "b".
        EXPECT_EQ(laid.glyphs.size(), 3u) << "the tag's other characters place nothing: " << c.tag;
    }
}

TEST_F(TextLayoutTest, CharactersTheFontLacksFallBackToTheNextFont) {
    TextSettings settings;
    settings.width = 1000;
    settings.height = 100;
    settings.fontSize = 18;
    const LaidOutText laid = Lay("Hello 你好", settings);
    // "Hello " with its space gives six glyphs and the Chinese part two, which is where the font
    // must change.
    ASSERT_EQ(laid.glyphs.size(), 8u);
    const Font* latin = FontOf(kLatinFontFamily, FontStyle::Normal, 18);
    const Font* chinese = FontOf(kChineseFontFamily, FontStyle::Normal, 18);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(laid.glyphs[i].font, latin) << i;
    for (int i = 6; i < 8; ++i) EXPECT_EQ(laid.glyphs[i].font, chinese) << i;
    // Glyph index 0 is the missing-character glyph of a font, so a non-zero index means that the
    // chosen font really has the character.
    for (const PlacedGlyph& glyph : laid.glyphs) EXPECT_NE(glyph.glyph, 0u);

    // Asked for the Chinese family, Latin letters stay in it when it has them.
    settings.font = std::string(kChineseFontFamily);
    // The fallback is decided by what the font contains, not by script: the "A" does not go to the
    // Latin family when the requested one can draw it.
    EXPECT_EQ(Lay("A", settings).glyphs[0].font, chinese);
}

TEST_F(TextLayoutTest, GlyphBitmapsInkVisibleGlyphsOnlyAndAreCached) {
    TextSettings settings;
    settings.width = 1000;
    settings.height = 100;
    settings.fontSize = 24;
    const LaidOutText laid = Lay("A 字", settings);
    ASSERT_EQ(laid.glyphs.size(), 3u);
    // Indexes 0 and 2 are the visible characters; the space between them is checked on its own
    // below.
    for (int i : {0, 2}) {
        auto bitmap = glyphs.Find(laid.glyphs[i].key);
        ASSERT_TRUE(bitmap);
        EXPECT_GT(bitmap->width, 5);
        EXPECT_GT(bitmap->height, 5);
        // Coverage is one byte per pixel, so a peak above 200 means that the glyph has nearly
        // solid pixels and not just faint edges.
        EXPECT_GT(*std::max_element(bitmap->coverage.begin(), bitmap->coverage.end()), 200);
    }
    auto space = glyphs.Find(laid.glyphs[1].key);
    ASSERT_TRUE(space);
    // A space has no pixels, yet it is found in the cache and has an advance, since the pen must
    // still move past it.
    EXPECT_EQ(space->width * space->height, 0);
    EXPECT_GT(space->advance, 3);

    const std::uint64_t rasterised = glyphs.Rasterisations();
    // One rasterisation each for the "A", the space and the Chinese character. The later text
    // repeats these in another order at the same size, so the count may not grow.
    EXPECT_EQ(rasterised, 3u);
    Lay("字 A A 字", settings);
    EXPECT_EQ(glyphs.Rasterisations(), rasterised);  // warm: no FreeType rasterisation
}

TEST_F(TextLayoutTest, GlyphCacheStaysWithinItsBound) {
    // Far too small for the bitmaps of 24 different characters at 20 pixels, so entries have to be
    // evicted while the text is laid out.
    GlyphCache small(4000);
    TextLayout bounded(fonts, small);
    TextSettings settings;
    settings.width = 2000;
    settings.height = 2000;
    settings.fontSize = 20;
    const std::string text = "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏";
    Result<LaidOutText> laid = bounded.Layout(text, settings);
    ASSERT_TRUE(laid.Ok());
    // Eviction affects the bitmaps only: the layout still names every glyph.
    EXPECT_EQ(laid->glyphs.size(), 24u);
    EXPECT_LE(small.Bytes(), small.CapacityBytes());
    EXPECT_LT(small.Count(), 24u);
    // The cache must not meet its bound by keeping nothing at all.
    EXPECT_GT(small.Count(), 0u);
}

TEST_F(TextLayoutTest, EmptyAndInvalidAndHugeTexts) {
    TextSettings settings;
    settings.width = 200;
    settings.height = 100;
    const LaidOutText empty = Lay("", settings);
    EXPECT_TRUE(empty.glyphs.empty());
    // Empty text gives no line at all, not one empty line, so the preferred height is 0 as well.
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.preferredWidth, 0);
    EXPECT_EQ(empty.preferredHeight, 0);

    // A stray continuation byte, a byte that starts nothing, a truncated sequence, a surrogate.
    const std::string bad = "a\x80" "b\xFF" "c\xE4\xBD" "d\xED\xA0\x80";
    const LaidOutText replaced = Lay(bad, settings);
    // Each bad byte becomes one replacement character: one for the stray byte, one for 0xFF, two
    // for the cut-off sequence and three for the encoded surrogate. The valid letter after each of
    // them survives.
    EXPECT_EQ(Placed(replaced, bad), U"a\uFFFDb\uFFFDc\uFFFD\uFFFDd\uFFFD\uFFFD\uFFFD");
    // The replacement character must itself be drawn with a real glyph of some font in the chain.
    for (const PlacedGlyph& glyph : replaced.glyphs) EXPECT_NE(glyph.glyph, 0u);

    std::string huge;
    for (int i = 0; i < 20'000; ++i) huge += "ab 中文 ";  // 140 000 characters
    settings.verticalOverflow = VerticalOverflow::Overflow;
    const LaidOutText big = Lay(huge, settings);
    // Text beyond the character limit is left out and reported through this flag; the layout
    // itself still succeeds.
    EXPECT_TRUE(big.cut);
    std::uint32_t last = 0;
    // Takes the largest source position over all glyphs, which shows how far into the text the
    // layout got.
    for (const PlacedGlyph& glyph : big.glyphs) last = std::max(last, glyph.source);
    EXPECT_EQ(last, kMaxLayoutCharacters - 1);  // the last character laid out is a 文
    EXPECT_GT(big.lines.size(), 1000u);
}

TEST_F(TextLayoutTest, BadSettingsAreRefusedAndHugeSizesClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so NaN and infinity are
        // passed in as arguments.
        void (*change)(TextSettings&, float, float);
    } refused[] = {
        {"rectangle width", [](TextSettings& s, float n, float) { s.width = n; }},
        {"rectangle height", [](TextSettings& s, float, float) { s.height = -1; }},
        {"line spacing", [](TextSettings& s, float, float i) { s.lineSpacing = i; }},
        {"font size", [](TextSettings& s, float, float) { s.fontSize = 0; }},
        {"font size", [](TextSettings& s, float n, float) { s.fontSize = n; }},
        {"best-fit minimum size", [](TextSettings& s, float, float) { s.bestFitMinSize = -3; }},
    };
    for (const auto& c : refused) {
        // Fresh default settings for every case, so that exactly one value is bad when the layout
        // is refused.
        TextSettings settings;
        c.change(settings, nan, inf);
        Result<LaidOutText> laid = layout.Layout("text", settings);
        // ASSERT is needed here because the next line reads the error, which exists only on
        // failure.
        ASSERT_FALSE(laid.Ok()) << c.what;
        EXPECT_NE(laid.Error().find(c.what), std::string::npos) << laid.Error();
    }

    TextSettings unknown;
    unknown.font = "No Such Font";
    // An unknown family is an error that names it; the layout does not quietly use another font.
    Result<LaidOutText> missing = layout.Layout("text", unknown);
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().find("No Such Font"), std::string::npos);

    TextSettings hugeSize;
    hugeSize.fontSize = 1e9f;
    hugeSize.width = 5000;
    hugeSize.height = 5000;
    const LaidOutText clamped = Lay("W", hugeSize);
    // A finite but huge size is reduced to the maximum and not refused, unlike zero or NaN above.
    // The reported size and the font that was really loaded must agree on the reduced value.
    EXPECT_EQ(clamped.fontSize, kMaxFontPixelSize);
    EXPECT_EQ(clamped.glyphs[0].font->PixelSize(), kMaxFontPixelSize);
}

TEST_F(TextLayoutTest, MissingOrBrokenFontFilesFailClearly) {
    // A separate library without the default fonts, so the failures can be seen on their own and
    // the fixture's fonts stay as they were.
    FontLibrary library;
    Status missing = library.AddFile("Gone", FontStyle::Normal, "no-such-folder/gone.ttf");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().find("gone.ttf"), std::string::npos) << missing.Error();
    Status broken = library.AddBytes("Broken", FontStyle::Normal, "this is not a font");
    ASSERT_FALSE(broken.Ok());
    EXPECT_NE(broken.Error().find("Broken"), std::string::npos) << broken.Error();
    // A failed add must not leave its family name registered, or a later lookup would find a
    // family with no usable font.
    EXPECT_FALSE(library.HasFamily("Gone"));
    EXPECT_FALSE(library.HasFamily("Broken"));
}

}  // namespace
}  // namespace Vela::Engine
