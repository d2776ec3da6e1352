// Colour conversions between packed numbers, hex text and colours.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "util/ColorUtils.h"
#include "util/GameUtils.h"

namespace Vela::Tool {
namespace {

using Engine::Color;
using Engine::LogCapture;

// The tolerance is far below one colour step, 1/255 or about 0.004, so a channel that is off by
// one fails.
void ExpectColor(Color actual, Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
}

TEST(UtilColours, PackedNumbers) {
    // Red sits in the highest of the three bytes. Multiplying by 256 moves all three up and frees
    // the lowest byte for alpha, here 40.
    const std::uint32_t rgb = 10 * 65536 + 20 * 256 + 30;
    EXPECT_EQ(ColorUtils::RGBToColor(rgb), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(ColorUtils::ToColor(rgb * 256 + 40), (Color32{10, 20, 30, 40}));
    // The top byte is not part of the colour and has to be ignored.
    EXPECT_EQ(ColorUtils::RGBToColor(0xFF123456u), (Color32{0x12, 0x34, 0x56, 255}));
}

// The two functions treat fractions differently: 0.5 * 255 = 127.5 is cut to 7f by ColorToString
// and rounded to 80 by ColorToHex. In the same way 0.1 gives 19 or 1A.
TEST(UtilColours, ColourToText) {
    const Color red{1, 0, 0, 0.5f};
    EXPECT_EQ(ColorUtils::ColorToString(red), "ff00007f");
    EXPECT_EQ(GameUtils::ColorToHex(red), "FF000080");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels outside 0 to 1 go to the nearer end, infinity included, and one that is not a
    // number becomes 0.
    const Color odd{2, -1, nan, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(ColorUtils::ColorToString(odd), "ff0000ff");
    EXPECT_EQ(GameUtils::ColorToHex(odd), "FF0000FF");
    EXPECT_EQ(ColorUtils::ColorToString(Color{0.1f, 0.2f, 0.3f, 1}), "19334cff");
    EXPECT_EQ(GameUtils::ColorToHex(Color{0.1f, 0.2f, 0.3f, 1}), "1A334DFF");
}

TEST(UtilColours, TextToColour) {
    LogCapture log;
    ExpectColor(ColorUtils::HexRGBAToColor("FF000080"), Color{1, 0, 0, 128 / 255.0f}, "rgba");
    ExpectColor(ColorUtils::HexRGBToColor("00ff00"), Color{0, 1, 0, 1}, "rgb");
    ExpectColor(GameUtils::HexToColor("336699"), Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}, "6");
    ExpectColor(GameUtils::HexToColor("33669900"), Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0},
                "8");
    // A seventh digit alone makes no alpha: it is ignored and alpha stays 1.
    ExpectColor(GameUtils::HexToColor("3366990"), Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}, "7");
    EXPECT_TRUE(log.Messages().empty());

    const Color white{1, 1, 1, 1};
    struct Case {
        std::string text;
        Color (*convert)(std::string_view);
    };
    // Each of these texts must give white and one error, so the error count equals the number of
    // cases.
    const std::vector<Case> bad = {
        {"FF0000", ColorUtils::HexRGBAToColor},
        {"", ColorUtils::HexRGBToColor},
        {"GG0000", ColorUtils::HexRGBToColor},
        {"12345", GameUtils::HexToColor},
        {"", GameUtils::HexToColor},
        {"zz0000ff", GameUtils::HexToColor},
        {"00 000", GameUtils::HexToColor},
        {"\x1b[2J00", GameUtils::HexToColor},
    };
    for (const Case& c : bad) ExpectColor(c.convert(c.text), white, c.text);
    const auto errors = log.Messages(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), bad.size());
    // The escape character is written out as text, so a bad input cannot send control codes to a
    // terminal through the log.
    EXPECT_EQ(errors.back(), "HexToColor: \"\\x1b[2J00\" is not a hex colour");
}

}  // namespace
}  // namespace Vela::Tool
