// The UI rasteriser checked at chosen pixels: blending, clips, masks, sampling, slicing, fills,
// rotation, antialiasing, glyphs, and input that must draw nothing.

#include "engine/render/Rasterizer.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "BitmapPrinter.h"

namespace Vela::Engine::Testing {
namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Color kWhiteColor{1, 1, 1, 1};

// Each channel within `tolerance` of the expected value.
MATCHER_P2(NearPixel, expected, tolerance, "") {
    // Both values arrive as int, so the difference can be negative before abs takes its size.
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    *result_listener << "pixel (" << int(arg.r) << ", " << int(arg.g) << ", " << int(arg.b) << ", "
                     << int(arg.a) << ")";
    return near(arg.r, expected.r) && near(arg.g, expected.g) && near(arg.b, expected.b) &&
           near(arg.a, expected.a);
}

Bitmap Solid(int width, int height, Rgba8 colour) {
    return *Bitmap::Create(width, height, colour);
}

// Nearest sampling never mixes neighbouring texels, which lets a test compare image pixels
// exactly.
ImageStyle NearestStyle() {
    ImageStyle style;
    style.sampling = Sampling::Nearest;
    return style;
}

class RasterizerTest : public ::testing::Test {
protected:
    // target comes before raster because members are built in declaration order and raster draws
    // into it. Tests may write to target directly between draws.
    Bitmap target = Solid(16, 16, kBlack);
    Rasterizer raster{target};
};

TEST_F(RasterizerTest, SourceOverBlendsStraightAlpha) {
    // Half red over half blue, worked through: the alpha is about 0.5 + 0.5 * 0.5 = 0.75, stored
    // as 191. Red holds 0.5 / 0.75 of the colour, which is 170, and blue the remaining third, 85.
    // The colour is divided by the resulting alpha, so half red over nothing stays full red at
    // alpha 128.
    const struct {
        const char* name;
        Rgba8 background;
        Color color;
        float opacity;
        Rgba8 expected;
    } cases[] = {
        {"half red over blue", kBlue, {1, 0, 0, 0.5f}, 1, {128, 0, 128, 255}},
        {"red at half opacity over blue", kBlue, {1, 0, 0, 1}, 0.5f, {128, 0, 128, 255}},
        {"half red over nothing keeps its colour", {}, {1, 0, 0, 0.5f}, 1, {255, 0, 0, 128}},
        {"half over half", {0, 0, 255, 128}, {1, 0, 0, 0.5f}, 1, {170, 0, 85, 191}},
        {"out-of-range colour is clamped", kBlue, {2, -1, 0, 1}, 1, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        target.Fill(c.background);
        // Opacity multiplies the colour's alpha and stays set until changed, so each case sets its
        // own.
        raster.SetOpacity(c.opacity);
        raster.FillQuad(Quad::FromRect({0, 0, 16, 16}), c.color);
        EXPECT_THAT(target.At(8, 8), NearPixel(c.expected, 1)) << c.name;
    }
}

TEST_F(RasterizerTest, ImagesAreTintedAndDrawnByUvRectangle) {
    Bitmap source = Solid(2, 1, {200, 100, 50, 255});
    source.Set(1, 0, {0, 240, 0, 255});
    for (Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
        target.Fill(kBlack);
        // The left half of the source only, tinted: red and blue halved.
        raster.DrawImage(source, Quad::FromRect({0, 0, 16, 16}),
                         {{0.5f, 1, 0.5f, 1}, {0, 0, 0.5f, 1}, sampling});
        // 200 * 0.5 = 100, 100 * 1 = 100 and 50 * 0.5 = 25. Pixel 14 lies near the texel border at
        // u 0.5, so under bilinear sampling it also shows that no green leaks in from outside the
        // uv rectangle.
        EXPECT_THAT(target.At(1, 1), NearPixel(Rgba8{100, 100, 25, 255}, 1));
        EXPECT_THAT(target.At(14, 14), NearPixel(Rgba8{100, 100, 25, 255}, 1));
        // The right half, tint alpha half over black.
        raster.DrawImage(source, Quad::FromRect({0, 0, 16, 16}),
                         {{1, 1, 1, 0.5f}, {0.5f, 0, 0.5f, 1}, sampling});
        // The second image is blended over the first, giving 0 / 2 + 100 / 2 = 50 for red, 240 / 2
        // + 100 / 2 = 170 for green and 25 / 2 for blue.
        EXPECT_THAT(target.At(8, 8), NearPixel(Rgba8{50, 170, 12, 255}, 1));
    }
}

TEST_F(RasterizerTest, BilinearSamplingIgnoresColourOfTransparentTexels) {
    Bitmap source = Solid(2, 1, {255, 255, 255, 255});
    source.Set(1, 0, {0, 0, 0, 0});  // transparent black must not darken the white
    target.Fill({});
    raster.DrawImage(source, Quad::FromRect({0, 0, 16, 16}));
    // The centre of pixel 8 maps to a blend of 7/16 white and 9/16 transparent, an alpha near 112.
    // Weighting colour by alpha keeps red at 255; a plain average would give about 112.
    const Rgba8 middle = target.At(8, 8);
    EXPECT_EQ(middle.r, 255);
    EXPECT_GT(middle.a, 100);
    EXPECT_LT(middle.a, 155);
}

TEST_F(RasterizerTest, ClipsLeaveOutsidePixelsUntouched) {
    // Rectangles hold x, y, width and height, so this one ends at 10 and not at 8. Nested clips
    // intersect, and the far edge is exclusive: x 9 is drawn and x 10 is not.
    raster.PushClip({2, 2, 8, 8});
    raster.PushClip({6, 0, 16, 16});  // intersects to x 6..10, y 2..10
    raster.FillQuad(Quad::FromRect({-5, -5, 30, 30}), kWhiteColor);
    EXPECT_EQ(target.At(6, 2), kWhite);
    EXPECT_EQ(target.At(9, 9), kWhite);
    for (auto [x, y] : {std::pair{5, 5}, {10, 5}, {7, 1}, {7, 10}, {2, 2}})
        EXPECT_EQ(target.At(x, y), kBlack);
    raster.PopClip();
    // With the inner clip gone the outer one applies again, so (2, 2) is painted while (1, 1)
    // stays black.
    raster.FillQuad(Quad::FromRect({0, 0, 16, 16}), {1, 0, 0, 1});
    EXPECT_EQ(target.At(2, 2), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.At(1, 1), kBlack);
    raster.PopClip();
    EXPECT_THROW(raster.PopClip(), std::logic_error);
    // An empty or non-finite clip lets nothing through.
    for (Rect clip : {Rect{4, 4, 0, 5}, Rect{4, 4, -3, 5}, Rect{std::nanf(""), 0, 5, 5}}) {
        target.Fill(kBlack);
        raster.PushClip(clip);
        raster.FillQuad(Quad::FromRect({0, 0, 16, 16}), kWhiteColor);
        raster.PopClip();
        EXPECT_EQ(target, Solid(16, 16, kBlack));
    }
}

TEST_F(RasterizerTest, StencilMaskScalesCoverage) {
    // Columns 0 to 7 are open, column 8 lets half through and the rest stay at zero, the value a
    // new map starts with.
    CoverageMap mask = *CoverageMap::Create(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) mask.Set(x, y, 255);
        mask.Set(8, y, 128);
    }
    raster.SetMask(mask);
    raster.FillQuad(Quad::FromRect({0, 0, 16, 16}), kWhiteColor);
    EXPECT_EQ(target.At(3, 3), kWhite);
    EXPECT_THAT(target.At(8, 3), NearPixel(Rgba8{128, 128, 128, 255}, 1));
    EXPECT_EQ(target.At(12, 3), kBlack);
    raster.ClearMask();
    raster.FillQuad(Quad::FromRect({0, 0, 16, 16}), kWhiteColor);
    EXPECT_EQ(target.At(12, 3), kWhite);
    // A mask must have exactly the target's size; 15 columns against 16 is an error, not a partial
    // mask.
    EXPECT_THROW(raster.SetMask(*CoverageMap::Create(15, 16)), std::invalid_argument);
}

TEST_F(RasterizerTest, NineSliceKeepsCornersAndStretchesTheRest) {
    // 6×6: 2-pixel red corners, green edges, blue centre.
    Bitmap source = Solid(6, 6, {0, 0, 255, 255});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x < 2 || x >= 4, edgeY = y < 2 || y >= 4;
            if (edgeX && edgeY)
                source.Set(x, y, {255, 0, 0, 255});
            else if (edgeX || edgeY)
                source.Set(x, y, {0, 255, 0, 255});
        }
    target = Solid(20, 12, kBlack);
    // The target has a new size, so a rasteriser is made for it instead of using the fixture's,
    // which was built for 16 by 16.
    Rasterizer sliced(target);
    // The 2-pixel borders keep their thickness. The 2 by 2 source centre stretches over x 2 to 18
    // and y 2 to 10, and the edges stretch along one axis only.
    sliced.DrawSliced(source, {0, 0, 20, 12}, {2, 2, 2, 2}, NearestStyle());
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // Each corner is exactly 2×2 pixels.
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {18, 0}, {19, 1}, {0, 10}, {1, 11}, {18, 10}, {19, 11}})
        EXPECT_EQ(target.At(x, y), red) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 0}, {17, 1}, {10, 0}, {0, 2}, {1, 9}, {19, 6}, {10, 11}})
        EXPECT_EQ(target.At(x, y), green) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 2}, {10, 6}, {17, 9}})
        EXPECT_EQ(target.At(x, y), kBlue) << x << "," << y;

    // Too small for both borders: the corners shrink together and still meet.
    target.Fill(kBlack);
    // Borders of 2 + 2 do not fit in 2 pixels, so each is halved to 1 and the four corners fill
    // the whole rectangle.
    sliced.DrawSliced(source, {0, 0, 2, 2}, {2, 2, 2, 2}, NearestStyle());
    EXPECT_EQ(target.At(0, 0), red);
    EXPECT_EQ(target.At(1, 1), red);
    EXPECT_EQ(target.At(2, 2), kBlack);
}

TEST_F(RasterizerTest, FilledImagesDrawTheirAmount) {
    const Bitmap source = Solid(4, 4, kWhite);
    // Radial fills start at the top and turn clockwise, so a quarter covers the top right and a
    // half the right side. A NaN amount has to count as nothing.
    const struct {
        const char* name;
        FillMethod method;
        float amount;
        std::vector<std::pair<int, int>> covered, untouched;
    } cases[] = {
        {"horizontal half", FillMethod::Horizontal, 0.5f, {{0, 8}, {7, 15}}, {{8, 8}, {15, 0}}},
        {"vertical half fills from the bottom",
         FillMethod::Vertical,
         0.5f,
         {{8, 8}, {0, 15}},
         {{8, 7}, {0, 0}}},
        {"radial half is the right side",
         FillMethod::Radial360,
         0.5f,
         {{12, 2}, {12, 13}, {8, 1}, {8, 14}},
         {{3, 2}, {3, 13}, {7, 1}, {7, 14}}},
        {"radial quarter is the top right",
         FillMethod::Radial360,
         0.25f,
         {{12, 2}, {9, 6}},
         {{12, 13}, {3, 2}, {3, 13}}},
        {"radial whole", FillMethod::Radial360, 1, {{0, 0}, {15, 15}, {3, 2}}, {}},
        {"nothing at zero", FillMethod::Horizontal, 0, {}, {{0, 0}, {8, 8}}},
        {"nothing for NaN", FillMethod::Radial360, std::nanf(""), {}, {{12, 2}}},
    };
    // An eighth of a turn ends on the diagonal to the top-right corner, through the centre of (11, 4).
    target.Fill(kBlack);
    // Seen from the centre (8, 8), pixel (10, 4) has its middle 2.5 right and 3.5 up, about 36
    // degrees from the top and inside the 45 degree turn. Pixel (12, 4) is at about 52 degrees and
    // outside.
    raster.DrawFilled(source, Quad::FromRect({0, 0, 16, 16}), FillMethod::Radial360, 0.125f);
    EXPECT_EQ(target.At(10, 4), kWhite);
    EXPECT_EQ(target.At(12, 4), kBlack);
    // An edge through the middle covers about half the pixel, near 128; the wide bounds leave room
    // for how coverage is estimated.
    EXPECT_GT(target.At(11, 4).r, 40);
    EXPECT_LT(target.At(11, 4).r, 215);
    for (const auto& c : cases) {
        target.Fill(kBlack);
        raster.DrawFilled(source, Quad::FromRect({0, 0, 16, 16}), c.method, c.amount);
        for (auto [x, y] : c.covered) EXPECT_EQ(target.At(x, y), kWhite) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.untouched)
            EXPECT_EQ(target.At(x, y), kBlack) << c.name << " at " << x << "," << y;
    }
}

TEST_F(RasterizerTest, RotatedQuadCoversItsInsideOnly) {
    // A square turned 45° around (8, 8), corners 5 pixels from the centre.
    const Quad diamond{{glm::vec2{8, 3}, {13, 8}, {8, 13}, {3, 8}}};
    raster.FillQuad(diamond, kWhiteColor);
    // A point is inside when |x - 8| + |y - 8| is below 5. The centre of (8, 10) gives 0.5 + 2.5 =
    // 3, that of (8, 14) gives 7.
    EXPECT_EQ(target.At(7, 7), kWhite);
    EXPECT_EQ(target.At(8, 10), kWhite);
    for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {3, 12}, {12, 12}, {0, 0}, {15, 15}, {8, 14}})
        EXPECT_EQ(target.At(x, y), kBlack) << x << "," << y;
    // Pixels the edge crosses through the middle are partly covered.
    const Rgba8 edge = target.At(10, 5);  // the edge x − y = 5 runs through its centre
    EXPECT_GT(edge.r, 40);
    EXPECT_LT(edge.r, 215);

    // Two corners in one point make a triangle.
    Bitmap triangle = Solid(16, 16, kBlack);
    Rasterizer(triangle).FillQuad({{glm::vec2{0, 0}, {16, 0}, {16, 0}, {0, 16}}}, kWhiteColor);
    // The slanted side is x + y = 16: the middle of (2, 2) sums to 5, that of (14, 14) to 29.
    EXPECT_EQ(triangle.At(2, 2), kWhite);
    EXPECT_EQ(triangle.At(14, 14), kBlack);

    // The other winding draws the same.
    Bitmap other = Solid(16, 16, kBlack);
    Rasterizer(other).FillQuad(
        {{diamond.corners[3], diamond.corners[2], diamond.corners[1], diamond.corners[0]}}, kWhiteColor);
    // Whole images are compared, so partly covered edge pixels must agree too. target still holds
    // only the first diamond, as the triangle went into its own bitmap.
    EXPECT_EQ(other, target);
}

TEST_F(RasterizerTest, EdgesAreAntialiased) {
    // Over a fully transparent target the alpha that results is the coverage itself.
    target.Fill({});
    raster.FillQuad(Quad::FromRect({2.5f, 0, 3.25f, 16}), {1, 0, 0, 1});  // x 2.5..5.75
    EXPECT_EQ(target.At(1, 4), (Rgba8{}));
    // The quad covers half of pixel 2, which gives 128, and 5 to 5.75 of pixel 5, where 0.75 * 255
    // gives 191.
    EXPECT_EQ(target.At(2, 4), (Rgba8{255, 0, 0, 128}));
    EXPECT_EQ(target.At(3, 4), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.At(5, 4), (Rgba8{255, 0, 0, 191}));
    EXPECT_EQ(target.At(6, 4), (Rgba8{}));
}

TEST_F(RasterizerTest, GlyphCoverageBlendsInTheTextColour) {
    CoverageMap glyph = *CoverageMap::Create(3, 2);
    glyph.Set(1, 0, 128);
    glyph.Set(2, 0, 255);
    glyph.Set(2, 1, 64);
    raster.DrawCoverage(glyph, {4.4f, 2.0f}, {1, 1, 0, 1});  // placed at whole pixel (4, 2)
    EXPECT_EQ(target.At(4, 2), kBlack);
    EXPECT_THAT(target.At(5, 2), NearPixel(Rgba8{128, 128, 0, 255}, 1));
    EXPECT_EQ(target.At(6, 2), (Rgba8{255, 255, 0, 255}));
    EXPECT_THAT(target.At(6, 3), NearPixel(Rgba8{64, 64, 0, 255}, 1));
    EXPECT_EQ(target.At(7, 2), kBlack);
    // Partly outside the target and the clip: only the inside part is drawn.
    raster.PushClip({0, 0, 16, 3});
    // The position rounds to (14, 2), so glyph column 1 lands on x 15 and column 2 falls off the
    // target. Row 1 staying black shows that 1.6 was rounded and not cut down to 1.
    raster.DrawCoverage(glyph, {13.6f, 1.6f}, {1, 1, 1, 1});
    EXPECT_EQ(target.At(15, 2), (Rgba8{128, 128, 128, 255}));
    EXPECT_EQ(target.At(15, 1), kBlack);
}

TEST_F(RasterizerTest, BadGeometryDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Bitmap source = Solid(2, 2, kWhite);
    const Bitmap untouched = target;
    const struct {
        const char* name;
        std::function<void(Rasterizer&)> draw;
    } cases[] = {
        {"NaN corner",
         [&](Rasterizer& r) {
             r.FillQuad({{glm::vec2{nan, 0}, {16, 0}, {16, 16}, {0, 16}}}, kWhiteColor);
         }},
        {"infinite rect",
         [&](Rasterizer& r) {
             r.FillQuad(Quad::FromRect({0, 0, inf, 16}), kWhiteColor);
         }},
        {"NaN colour",
         [&](Rasterizer& r) {
             r.FillQuad(Quad::FromRect({0, 0, 16, 16}), {nan, 1, 1, 1});
         }},
        {"inverted rect",
         [&](Rasterizer& r) {
             r.DrawSliced(source, {10, 10, -5, -5}, {1, 1, 1, 1});
         }},
        {"mirrored slice uv",
         [&](Rasterizer& r) {
             r.DrawSliced(source, {0, 0, 16, 16}, {1, 1, 1, 1},
                          {{1, 1, 1, 1}, {1, 0, -1, 1}, Sampling::Nearest});
         }},
        {"zero area",
         [&](Rasterizer& r) {
             r.FillQuad(Quad::FromRect({4, 4, 0, 8}), kWhiteColor);
         }},
        {"all corners in one point",
         [&](Rasterizer& r) {
             r.FillQuad({{glm::vec2{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, kWhiteColor);
         }},
        {"not convex",
         [&](Rasterizer& r) {
             // The third corner is pushed in to (2, 2), which leaves a dent.
             r.FillQuad({{glm::vec2{0, 0}, {16, 0}, {2, 2}, {0, 16}}}, kWhiteColor);
         }},
        {"far outside",
         [&](Rasterizer& r) {
             r.FillQuad(Quad::FromRect({1e30f, 1e30f, 1e30f, 1e30f}), kWhiteColor);
         }},
        {"NaN tint",
         [&](Rasterizer& r) {
             r.DrawImage(source, Quad::FromRect({0, 0, 16, 16}), {{1, 1, 1, nan}});
         }},
        {"NaN uv",
         [&](Rasterizer& r) {
             r.DrawImage(source, Quad::FromRect({0, 0, 16, 16}), {{1, 1, 1, 1}, {nan, 0, 1, 1}});
         }},
        {"empty source",
         [&](Rasterizer& r) {
             r.DrawImage(Bitmap{}, Quad::FromRect({0, 0, 16, 16}));
         }},
        {"NaN glyph position",
         [&](Rasterizer& r) {
             r.DrawCoverage(*CoverageMap::Create(4, 4, 255), {nan, 0}, kWhiteColor);
         }},
        {"far glyph",
         [&](Rasterizer& r) {
             // -3e9 is below the range of a 32-bit int, so the position must not be converted to
             // whole pixels untested.
             r.DrawCoverage(*CoverageMap::Create(4, 4, 255), {-3e9f, 2e9f}, kWhiteColor);
         }},
        {"NaN opacity",
         [&](Rasterizer& r) {
             r.SetOpacity(nan);
             r.FillQuad(Quad::FromRect({0, 0, 16, 16}), kWhiteColor);
         }},
    };
    for (const auto& c : cases) {
        // A new rasteriser for each case keeps state such as the NaN opacity from making later
        // cases pass by drawing nothing.
        Rasterizer r(target);
        c.draw(r);
        EXPECT_EQ(target, untouched) << c.name;
    }
    // A huge quad is clamped to the target: it fills it and the work stays bounded.
    raster.FillQuad(Quad::FromRect({-1e30f, -1e30f, 2e30f, 2e30f}), kWhiteColor);
    EXPECT_EQ(target, Solid(16, 16, kWhite));
}

}  // namespace
}  // namespace Vela::Engine::Testing
