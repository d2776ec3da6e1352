// Text drawn by the screen renderer where its rectangle is turned, scaled unevenly or seen through
// a world camera, and upright text drawn as whole-pixel copies of its glyphs.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ScreenRendererFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Rasterizer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine::Testing {
namespace {

int Brightest(Rgba8 p) {
    return std::max({p.r, p.g, p.b});
}

// Where a shot is inked, in screen points (y up): the pixels whose ink (by default the brightest
// channel) is at least 40, each weighed by it.
struct Ink {
    int pixels = 0;
    int left = 1 << 20, right = -1, bottom = 1 << 20, top = -1;  // inclusive
    glm::dvec2 centre{0.0};
    double angle = 0;  // of the ink's long axis, degrees counter-clockwise from the x axis

    int Width() const { return right - left + 1; }
    int Height() const { return top - bottom + 1; }

    static Ink Of(const Bitmap& shot, int (*inkOf)(Rgba8) = Brightest) {
        Ink ink;
        double weight = 0, xx = 0, yy = 0, xy = 0;
        glm::dvec2 sum{0.0};
        for (int row = 0; row < shot.Height(); ++row)
            for (int x = 0; x < shot.Width(); ++x) {
                const int value = inkOf(shot.At(x, row));
                if (value < 40) continue;
                const int y = shot.Height() - 1 - row;
                ++ink.pixels;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.bottom = std::min(ink.bottom, y), ink.top = std::max(ink.top, y);
                const double w = value, cx = x + 0.5, cy = y + 0.5;
                weight += w, sum += w * glm::dvec2(cx, cy);
                xx += w * cx * cx, yy += w * cy * cy, xy += w * cx * cy;
            }
        if (weight <= 0) return ink;
        ink.centre = sum / weight;
        const double cxx = xx / weight - ink.centre.x * ink.centre.x;
        const double cyy = yy / weight - ink.centre.y * ink.centre.y;
        const double cxy = xy / weight - ink.centre.x * ink.centre.y;
        ink.angle = std::atan2(2 * cxy, cxx - cyy) / 2 * 180 / std::numbers::pi;
        return ink;
    }
};

int Difference(Rgba8 a, Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

class TurnedTextTest : public ScreenRendererTest {
protected:
    TurnedTextTest() { Screen::SetSize(kSide, kSide); }

    // A white one-line label of 100 x 20 centred at (60, 60), turning about its centre.
    Ref<Text> Label(Ref<SceneObject> parent, const std::string& text = "Hello, turned world") {
        Ref<Text> label = Place<Text>(parent, "Label", {60, 60}, {100, 20}, {1, 1, 1, 1});
        Ref<RectTransform> rect = label->GetRectTransform();
        rect->SetPivot({0.5f, 0.5f});
        label->text = text;
        label->fontSize = 14;
        label->alignment = TextAnchor::MiddleCenter;
        return label;
    }
    static void Turn(Ref<Text> label, float degrees) {
        label->Owner().GetTransform().SetLocalEulerAngles({0, 0, degrees});
    }

    static constexpr int kSide = 120;
};

struct EffectCase {
    const char* name;
    bool shadow, outline;
};

// A quarter turn about a whole-pixel centre maps pixels onto pixels: the turned label is the
// upright one turned, its shadow and outline with it.
TEST_F(TurnedTextTest, AQuarterTurnedLabelIsTheUprightOneTurned) {
    const EffectCase cases[] = {{"plain", false, false}, {"shadow", true, false}, {"outline", false, true}};
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Text> label = Label(canvas);
        if (c.shadow) {
            Ref<Shadow> shadow = label->Owner().AddComponent<Shadow>();
            shadow->effectColor = {0, 0, 1, 1};
            shadow->effectDistance = {3, -2};
        }
        if (c.outline) label->Owner().AddComponent<Outline>()->effectColor = {1, 0, 0, 1};
        const Bitmap upright = Shot();
        Turn(label, 90);
        const Bitmap turned = Shot();

        const Ink before = Ink::Of(upright), after = Ink::Of(turned);
        EXPECT_GT(before.Width(), 3 * before.Height()) << "a wide line";
        EXPECT_GT(after.Height(), 3 * after.Width()) << "a tall one once turned";
        int differing = 0, worst = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Counter-clockwise about (60, 60): the pixel at (x, y) goes to (119 - y, x).
                const int d = Difference(At(turned, kSide - 1 - y, x), At(upright, x, y));
                worst = std::max(worst, d);
                differing += d > 2 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << "the largest difference is " << worst;
        engine->DestroyImmediate(label->Owner());
    }
}

TEST_F(TurnedTextTest, ALabelTurnedByThirtyDegreesSlantsItsInkAndKeepsItsGlyphs) {
    Ref<Text> label = Label(canvas, "Hello, slanted world");
    const Ink upright = Ink::Of(Shot());
    EXPECT_NEAR(upright.angle, 0, 2);
    Turn(label, 30);
    const Ink turned = Ink::Of(Shot());
    EXPECT_NEAR(turned.angle, 30, 3) << "the line's axis turned counter-clockwise";
    EXPECT_NEAR(turned.centre.x, upright.centre.x, 2) << "about the rectangle's centre";
    EXPECT_NEAR(turned.centre.y, upright.centre.y, 2);
    EXPECT_NEAR(turned.pixels, upright.pixels, upright.pixels / 4) << "every glyph drawn";
    // Inside the turned rectangle: within 50 x 10 of the centre along its own axes.
    const Bitmap shot = Shot();
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    int outside = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba8 p = At(shot, x, y);
            if (std::max({p.r, p.g, p.b}) < 40) continue;
            const double dx = x + 0.5 - 60, dy = y + 0.5 - 60;
            outside += std::abs(dx * c + dy * s) > 51 || std::abs(-dx * s + dy * c) > 11 ? 1 : 0;
        }
    EXPECT_EQ(outside, 0) << "inked pixels outside the turned rectangle";
}

// A blue shadow under white text: where its visible part lies from the text turns with the text.
TEST_F(TurnedTextTest, AShadowTurnsWithItsText) {
    Ref<Text> label = Label(canvas, "Shadowed words");
    Ref<Shadow> shadow = label->Owner().AddComponent<Shadow>();
    shadow->effectColor = {0, 0, 1, 1};
    shadow->effectDistance = {3, -2};
    auto offset = [&] {
        const Bitmap shot = Shot();
        const Ink text = Ink::Of(shot, [](Rgba8 p) { return int(p.r); });
        const Ink shade = Ink::Of(shot, [](Rgba8 p) { return p.b - p.r; });
        EXPECT_GT(shade.pixels, 50);
        return shade.centre - text.centre;
    };
    const glm::dvec2 upright = offset();
    EXPECT_GT(upright.x, 0) << "right of the text";
    EXPECT_LT(upright.y, 0) << "and under it";
    Turn(label, 30);
    const glm::dvec2 turned = offset();
    const double degrees = 180 / std::numbers::pi;
    EXPECT_NEAR(std::atan2(turned.y, turned.x) * degrees, std::atan2(upright.y, upright.x) * degrees + 30, 6);
    EXPECT_NEAR(glm::length(turned), glm::length(upright), 0.5);
}

// Scaled twice as wide, the text is laid out at the width's scale and drawn squeezed to the
// rectangle's height: as tall as before, twice as wide.
TEST_F(TurnedTextTest, ALabelScaledUnevenlyIsStretchedOneWay) {
    Ref<Text> label = Label(canvas, "Stretch");
    const Ink upright = Ink::Of(Shot());
    label->Owner().GetTransform().SetLocalScale({2, 1, 1});
    const Ink stretched = Ink::Of(Shot());
    EXPECT_NEAR(stretched.Height(), upright.Height(), 2);
    EXPECT_NEAR(stretched.Width(), 2 * upright.Width(), upright.Width() / 8);
    // Flattened to no width (a scale tween starting from zero) it draws nothing.
    label->Owner().GetTransform().SetLocalScale({0, 1, 1});
    EXPECT_EQ(Ink::Of(Shot()).pixels, 0);
}

struct UprightCase {
    const char* name;
    glm::vec2 at;
    float canvasScale;
    bool shadow;
};

// Upright text is the glyphs' coverage copied to whole pixels from the rectangle's top-left corner,
// at any place and even canvas scale: drawn here the same way from the same layout.
TEST_F(TurnedTextTest, UprightLabelsAreWholePixelCopiesOfTheirGlyphs) {
    const UprightCase cases[] = {{"whole pixels", {8, 40}, 1, false},
                                 {"between pixels", {8.4f, 40.6f}, 1, false},
                                 {"a canvas at 1.5", {5.3f, 20.2f}, 1.5f, false},
                                 {"with a shadow", {8, 40}, 1, true}};
    Ref<CanvasScaler> scaler = canvas->AddComponent<CanvasScaler>();
    for (const UprightCase& c : cases) {
        SCOPED_TRACE(c.name);
        scaler->scaleFactor = c.canvasScale;
        Ref<Text> label = Place<Text>(canvas, "Label", c.at, {70, 30}, {1, 1, 0.5f, 1});
        label->text = "Plain <color=#ff0000>text</color> 你好";
        label->fontSize = 12;
        glm::vec2 shadowOffset{0.0f};
        if (c.shadow) {
            Ref<Shadow> shadow = label->Owner().AddComponent<Shadow>();
            shadow->effectColor = {0, 0, 1, 1};
            shadowOffset = glm::vec2(2, -1) * c.canvasScale;
            shadow->effectDistance = {2, 1};
        }
        const Bitmap shot = Shot();

        auto expected = Bitmap::Create(kSide, kSide, Rgba8{0, 0, 0, 255});
        Rasterizer raster(*expected);
        TextService& service = engine->Ui().Text();
        const glm::vec2 size = label->GetRectTransform()->Size();
        auto laid = service.Layout(label->text, label->Settings(size.x, size.y, c.canvasScale));
        ASSERT_TRUE(laid) << laid.Error();
        const glm::vec2 topLeft = c.at * c.canvasScale + glm::vec2(0, size.y * c.canvasScale);
        const glm::vec2 corner{topLeft.x, float(kSide) - topLeft.y};
        auto draw = [&](glm::vec2 offset, const Color* effect) {
            for (const PlacedGlyph& glyph : laid->glyphs) {
                auto bitmap = service.Glyphs().Find(glyph.key);
                if (!bitmap || bitmap->width == 0) continue;
                auto coverage = CoverageMap::Create(bitmap->width, bitmap->height);
                std::copy(bitmap->coverage.begin(), bitmap->coverage.end(), coverage->Values().begin());
                const Color color = effect ? *effect : glyph.color;
                raster.DrawCoverage(*coverage, corner + glm::vec2(float(glyph.x), float(glyph.y)) + offset,
                                    color);
            }
        };
        const Color blue{0, 0, 1, 1};
        if (c.shadow) draw(shadowOffset, &blue);
        draw({0, 0}, nullptr);
        ASSERT_GT(Ink::Of(*expected).pixels, 100);
        int differing = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) differing += At(shot, x, y) == At(*expected, x, y) ? 0 : 1;
        EXPECT_EQ(differing, 0);
        engine->DestroyImmediate(label->Owner());
    }
}

// A world-space canvas 5 units in front of a camera of 90 degrees on a 120 x 120 screen: a point
// (x, y, 5) lands at (60 + 12 x, 60 + 12 y), so the label's 100 x 20 units at a scale of 0.05 take
// 60 x 12 pixels. Turned about the view axis, its text turns with it.
TEST_F(TurnedTextTest, AWorldSpaceLabelTurnsWithItsCanvas) {
    Ref<SceneObject> eye = SceneObject::Create("Eye");
    eye->AddComponent<Camera>()->fieldOfView = 90;
    Ref<SceneObject> world = SceneObject::Create("World");
    world->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    world->GetTransform().SetLocalScale({0.05f, 0.05f, 0.05f});
    // Its ink at the left end of the rectangle, so the turn's direction shows.
    Ref<Text> label = Label(world, "Hi");
    label->fontSize = 18;
    label->alignment = TextAnchor::MiddleLeft;
    label->verticalOverflow = VerticalOverflow::Overflow;
    auto centre = [&] {
        engine->Step();
        const auto corners = label->GetRectTransform()->WorldCorners();
        world->GetTransform().SetPosition(world->GetTransform().Position() + glm::vec3(0, 0, 5) -
                                          (corners[0] + corners[2]) / 2.0f);
    };
    centre();
    const Ink facing = Ink::Of(Shot());
    ASSERT_GT(facing.pixels, 30);
    EXPECT_LT(facing.centre.x, 45) << "at the left end";
    EXPECT_NEAR(facing.centre.y, 60, 2);
    EXPECT_GT(facing.Width(), facing.Height());

    world->GetTransform().SetLocalEulerAngles({0, 0, 90});
    centre();
    const Ink turned = Ink::Of(Shot());
    EXPECT_NEAR(turned.pixels, facing.pixels, facing.pixels / 4);
    EXPECT_LT(turned.centre.y, 45) << "the left end turned to the bottom";
    EXPECT_NEAR(turned.centre.x, 60, 2);
    EXPECT_GT(turned.Height(), turned.Width());
    EXPECT_NEAR(turned.Width(), facing.Height(), 2);
    EXPECT_NEAR(turned.Height(), facing.Width(), 2);
}

}  // namespace
}  // namespace Vela::Engine::Testing
