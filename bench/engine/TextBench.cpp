// Figure of UI text layout: what layout adds to shaping, for a long mixed Chinese and Latin text.

#include <hb.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/text/RichText.h"
#include "engine/ui/text/TextLayout.h"
#include "engine/ui/text/TextRuns.h"
#include "engine/ui/text/Utf8.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

constexpr std::size_t kCharacters = 10'000;

// Chinese sentences with Latin words and numbers in them, as chat and quest texts have.
std::string MixedText() {
    const std::u32string pieces[] = {
        U"勇士们在 Dragon Valley 集合，",  U"准备迎战 Boss level 42。",     U"The guild 公会 meets at nine ",
        U"o'clock tonight, 请准时到达！",   U"Quest reward: 金币 x 500 and ", U"a rare sword 稀有之剑. ",
    };
    std::u32string text;
    for (std::size_t i = 0; text.size() < kCharacters; ++i) text += pieces[i % std::size(pieces)];
    text.resize(kCharacters);
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

}  // namespace

// A whole layout (decode, markup, fallback, shaping, wrapping, placing) of 10 000 characters in a
// 600 px wide box with a warm glyph cache, against HarfBuzz shaping the same runs, in the same
// fonts, and nothing else.
VELA_BENCH_FIGURE("engine.text_layout_10k_mixed") {
    Engine::FontLibrary fonts;
    if (Engine::Status added = fonts.AddDefaults(); !added) throw std::runtime_error(added.Error());
    Engine::GlyphCache glyphs;
    Engine::TextLayout layout(fonts, glyphs);
    const std::string text = MixedText();
    Engine::TextSettings settings;
    settings.fontSize = 18;
    settings.width = 600;
    settings.height = 100'000;
    if (!layout.Layout(text, settings)) throw std::runtime_error("the text does not lay out");  // warms the cache

    // The runs the layout shapes, as code points ready for HarfBuzz.
    const std::vector<char32_t> decoded = Engine::DecodeUtf8(text, Engine::kMaxLayoutCharacters);
    std::vector<Engine::StyledCharacter> styled;
    Engine::ApplyMarkup(decoded, true, styled);
    std::vector<Engine::SetCharacter> set;
    const Engine::Status setInFonts =
        Engine::SetInFonts(styled, {settings.font, settings.style, 18}, fonts, set);
    if (!setInFonts) throw std::runtime_error(setInFonts.Error());
    std::vector<Engine::TextRun> textRuns;
    Engine::SplitRuns(set, textRuns);
    struct Run {
        hb_font_t* font;
        std::vector<hb_codepoint_t> characters;
    };
    std::vector<Run> runs;
    for (const Engine::TextRun& run : textRuns) {
        if (Engine::IsLineBreak(set[run.begin].styled.character)) continue;
        Run shaped{set[run.begin].font.font->Shaper(), {}};
        for (std::size_t i = run.begin; i < run.end; ++i) shaped.characters.push_back(set[i].styled.character);
        runs.push_back(std::move(shaped));
    }
    hb_buffer_t* buffer = hb_buffer_create();

    std::size_t placed = 0;
    auto timing = Bench::MeasurePair(
        [&] {
            Engine::Result<Engine::LaidOutText> laid = layout.Layout(text, settings);
            placed += laid->glyphs.size();
            benchmark::DoNotOptimize(placed);
        },
        [&] {
            for (const Run& run : runs) {
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_codepoints(buffer, run.characters.data(), static_cast<int>(run.characters.size()), 0,
                                         static_cast<int>(run.characters.size()));
                hb_buffer_guess_segment_properties(buffer);
                hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
                hb_shape(run.font, buffer, nullptr, 0);
                benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
            }
        });
    hb_buffer_destroy(buffer);
    return {.vela = timing.vela / 1000, .reference = timing.reference / 1000, .unit = "us/layout", .target = 1.5};
}
