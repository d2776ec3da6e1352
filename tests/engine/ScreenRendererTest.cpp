// The screen drawn into a bitmap: checked at chosen pixels.

#include <gmock/gmock.h>

#include <fstream>

#include "ScreenRendererFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/PngCodec.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Images.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace Vela::Engine::Testing {
namespace {

// Black is what a shot holds where nothing is drawn, so it stands for "empty" in the checks below.
constexpr Rgba8 kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

TEST_F(ScreenRendererTest, RectanglesLandWhereTheyAreAndMasksClipTheirChildren) {
    Ref<ColorRect> panel = Place<ColorRect>(canvas, "Panel", {8, 8}, {16, 16}, {1, 0, 0, 1});
    // The child's position counts from the panel's corner: 8 + 8 = 16 and 8 + 4 = 12, so unclipped
    // it would cover x 16 to 47 and y 12 to 19. The mask cuts it off at x = 24, which is why (20,
    // 16) is blue and (30, 16) is black.
    panel->Owner().AddComponent<RectMask>();
    // A blue child that sticks out of the panel to the right: only its part inside shows.
    Place<ColorRect>(panel->OwnerRef(), "Child", {8, 4}, {32, 8}, {0, 0, 1, 1});
    Bitmap shot = Shot();
    EXPECT_EQ(shot.Width(), 64);
    EXPECT_EQ(shot.Height(), 48);
    EXPECT_EQ(At(shot, 10, 10), kRed);
    EXPECT_EQ(At(shot, 20, 16), kBlue) << "the child, inside the panel";
    EXPECT_EQ(At(shot, 30, 16), kBlack) << "the child's part outside the mask";
    EXPECT_EQ(At(shot, 4, 4), kBlack);
    // The panel starts at 8 and is 16 wide, so its pixels run from 8 to 23 on both axes and 24 is
    // the first one outside.
    EXPECT_EQ(At(shot, 23, 23), kRed) << "the panel's last pixel";
    EXPECT_EQ(At(shot, 24, 23), kBlack);
}

TEST_F(ScreenRendererTest, GroupsFadeAndSortingOrdersStack) {
    Ref<ColorRect> low = Place<ColorRect>(canvas, "Low", {0, 0}, {32, 32}, {1, 0, 0, 1});
    Ref<SceneObject> top = SceneObject::Create("Top");
    top->AddComponent<Canvas>()->sortingOrder = 2;
    // High covers 16 to 47 and Low 0 to 31 on both axes, so (20, 20) lies in both and shows which
    // canvas was drawn last.
    Place<ColorRect>(top, "High", {16, 16}, {32, 32}, {0, 0, 1, 1});
    Bitmap shot = Shot();
    EXPECT_EQ(At(shot, 20, 20), kBlue) << "the higher canvas on top";
    top->GetComponent<Canvas>()->sortingOrder = -1;
    shot = Shot();
    EXPECT_EQ(At(shot, 20, 20), kRed);

    low->Owner().AddComponent<CanvasGroup>()->alpha = 0.5f;
    // Read at (4, 4), where High does not reach: 255 x 0.5 = 127.5, and the tolerance of 1 allows
    // either rounding.
    shot = Shot();
    EXPECT_NEAR(At(shot, 4, 4).r, 128, 1) << "half red over black";
}

TEST_F(ScreenRendererTest, ImagesDrawTheirSpriteTintedAndAMissingOneIsLoggedOnce) {
    std::filesystem::create_directories(folder / "resources/Assets/ui");
    // A white picture takes on exactly the colour of its tint, and being uniform it looks the same
    // however it is scaled up.
    auto white = Bitmap::Create(4, 4, Rgba8{255, 255, 255, 255});
    ASSERT_TRUE(WritePng(folder / "resources/Assets/ui/white.png", *white));
    Ref<Image> image = Place<Image>(canvas, "Icon", {0, 0}, {16, 16}, {0, 1, 0, 1});
    image->sprite = AssetPath{"Assets/ui/white.png"};
    Ref<Image> filled = Place<Image>(canvas, "Bar", {32, 0}, {16, 16}, {1, 1, 1, 1});
    filled->sprite = image->sprite;
    filled->type = ImageType::Filled;
    // Half of 16 pixels is 8, so the bar shows in x 32 to 39 and is empty in 40 to 47. The checks
    // at 36 and 44 stay clear of the edge.
    filled->fillAmount = 0.5f;
    Ref<Image> broken = Place<Image>(canvas, "Broken", {0, 32}, {8, 8}, {1, 1, 1, 1});
    broken->sprite = AssetPath{"Assets/ui/nowhere.png"};

    LogCapture capture;
    Bitmap shot = Shot();
    EXPECT_EQ(At(shot, 8, 8), (Rgba8{0, 255, 0, 255})) << "white tinted green";
    EXPECT_EQ(At(shot, 36, 8), (Rgba8{255, 255, 255, 255})) << "the filled half";
    EXPECT_EQ(At(shot, 44, 8), kBlack) << "the empty half";
    EXPECT_EQ(At(shot, 4, 36), kBlack) << "nothing for a missing picture";
    // The missing picture comes up again in this second frame, yet the error count below must
    // still be one.
    Shot();
    const auto errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("picture \"Assets/ui/nowhere.png\" cannot be drawn"));
}

// A stencil mask lets its children show only where its own picture is opaque; with the mask
// graphic hidden the picture still shapes the mask.
TEST_F(ScreenRendererTest, AStencilMaskClipsItsChildrenToItsPicturesShape) {
    std::filesystem::create_directories(folder / "resources/Assets/ui");
    // Starts fully transparent but white, so only alpha separates the two halves.
    auto half = Bitmap::Create(4, 4, Rgba8{255, 255, 255, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) half->Set(x, y, Rgba8{255, 255, 255, 255});  // the left half opaque
    ASSERT_TRUE(WritePng(folder / "resources/Assets/ui/half.png", *half));
    Ref<Image> shape = Place<Image>(canvas, "Shape", {0, 0}, {32, 32}, {1, 0, 0, 1});
    shape->sprite = AssetPath{"Assets/ui/half.png"};
    Ref<Mask> mask = shape->Owner().AddComponent<Mask>();
    // The child covers the whole mask graphic, so blue at an opaque place means the child was
    // drawn over the red picture. The 4-pixel picture is stretched to 32, putting its edge at x =
    // 16; the samples at 6 and 26 are well to either side.
    Place<ColorRect>(shape->OwnerRef(), "Fill", {0, 0}, {32, 32}, {0, 0, 1, 1});

    Bitmap shot = Shot();
    EXPECT_EQ(At(shot, 6, 16), kBlue) << "the child where the picture is opaque";
    EXPECT_EQ(At(shot, 26, 16), kBlack) << "nothing where it is transparent";
    mask->showMaskGraphic = false;
    shot = Shot();
    EXPECT_EQ(At(shot, 6, 16), kBlue);
    EXPECT_EQ(At(shot, 26, 16), kBlack);
    // Disabling the component, unlike hiding its graphic, ends the clipping, so the child also
    // shows over the transparent half.
    mask->SetEnabled(false);
    shot = Shot();
    EXPECT_EQ(At(shot, 26, 16), kBlue) << "without the mask the whole child shows";
}

TEST_F(ScreenRendererTest, TextDrawsItsGlyphsWithItsEffectsAndStatesItsSize) {
    // Replaces the fixture's 64 x 48 screen, which is too small for this label. The loops below
    // rely on these 60 rows and 200 columns.
    Screen::SetSize(200, 60);
    Ref<Text> label = Place<Text>(canvas, "Label", {10, 10}, {180, 40}, {1, 1, 1, 1});
    label->text = "Hi <color=#ff0000>你好</color>";
    label->fontSize = 24;
    label->alignment = TextAnchor::MiddleLeft;
    Bitmap shot = Shot();
    // Counts matching pixels over the full height in columns x0 up to, but not including, x1.
    auto count = [&](auto&& match, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = x0; x < x1; ++x) n += match(At(shot, x, y)) ? 1 : 0;
        return n;
    };
    // The high thresholds leave out most blended glyph edges, and the limit on green keeps white
    // pixels from counting as red.
    auto white = [](Rgba8 p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    auto red = [](Rgba8 p) { return p.r > 200 && p.g < 60; };
    EXPECT_GT(count(white, 0, 200), 20) << "the Latin glyphs";
    EXPECT_GT(count(red, 0, 200), 20) << "the marked-up Chinese glyphs";
    EXPECT_EQ(count(white, 0, 10) + count(red, 0, 10), 0) << "nothing left of the rectangle";
    // Taken before the outline exists, so the later check measures growth rather than relying on
    // there being no blue at all.
    const int before = count([](Rgba8 p) { return p.b > 200 && p.r < 60; }, 0, 200);
    Ref<Outline> outline = label->Owner().AddComponent<Outline>();
    outline->effectColor = {0, 0, 1, 1};
    shot = Shot();
    EXPECT_GT(count([](Rgba8 p) { return p.b > 200 && p.r < 60; }, 0, 200), before + 20) << "a blue outline";

    // Its preferred size drives a fitter.
    label->Owner().AddComponent<ContentSizeFitter>()->horizontalFit = FitMode::PreferredSize;
    // The fitter is applied by the layout in the next step, so the width is read only after it.
    label->Owner().GetComponent<RectTransform>()->MarkDirty();
    engine->Step();
    const float width = label->Owner().GetComponent<RectTransform>()->Size().x;
    // The label was placed 180 wide, so a width under 120 shows that the fitter really resized it.
    EXPECT_GT(width, 40);
    EXPECT_LT(width, 120);
    EXPECT_NEAR(width, label->PreferredWidth(), 1e-3);
}

// A world-space canvas is seen through the camera: a perspective of 90 degrees on a 64 x 48
// screen puts a point (x, y, z) in front of it at pixel (32 + 24 x / z, 24 + 24 y / z).
TEST_F(ScreenRendererTest, AWorldSpaceCanvasIsDrawnThroughItsCamerasProjection) {
    Ref<SceneObject> eye = SceneObject::Create("Eye");
    Ref<Camera> camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 90;
    Ref<SceneObject> world = SceneObject::Create("World");
    Ref<Canvas> worldCanvas = world->AddComponent<Canvas>();
    worldCanvas->renderMode = RenderMode::WorldSpace;
    Ref<ColorRect> panel = Place<ColorRect>(world, "Panel", {0, 0}, {4, 2}, {1, 0, 0, 1});
    // Lays out the canvas first, so that the corner read below is the panel's real one.
    engine->Step();
    // Placed so that its world corners are (2, 1, 8) .. (6, 3, 8) whatever the canvas's rectangle is.
    Ref<RectTransform> rect = panel->Owner().GetComponent<RectTransform>();
    const glm::vec3 lowerLeft = rect->WorldCorners()[0];
    // Moves the whole canvas by the gap between the wanted corner and the present one, and the
    // panel goes with it. With the corner at (1, 0, 0), for example, the shift would be (1, 1, 8).
    world->GetTransform().SetPosition(world->GetTransform().Position() + glm::vec3(2, 1, 8) - lowerLeft);
    Bitmap shot = Shot();
    // On the screen: x from 32 + 6 = 38 to 32 + 18 = 50, y from 24 + 3 = 27 to 24 + 9 = 33.
    EXPECT_EQ(At(shot, 39, 28), kRed);
    EXPECT_EQ(At(shot, 49, 32), kRed);
    EXPECT_EQ(At(shot, 37, 30), kBlack) << "left of the projected rectangle";
    EXPECT_EQ(At(shot, 44, 34), kBlack) << "above it";
    // The right edge falls at 50, so 49 is the last red column and this is the first one past it.
    EXPECT_EQ(At(shot, 50, 30), kBlack) << "right of it";
    EXPECT_EQ(At(shot, 4, 4), kBlack);

    // Behind the camera nothing is drawn (the same rectangle mirrored through the eye would be).
    world->GetTransform().SetPosition(world->GetTransform().Position() - glm::vec3(0, 0, 16));
    // The panel is now at z = -8. Dividing by that depth without a check would put its corners at
    // 32 - 6 = 26 and 32 - 18 = 14 across, 24 - 3 = 21 and 24 - 9 = 15 up, which is on the screen.
    // Hence every pixel is checked, not just the old place.
    shot = Shot();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(At(shot, x, y), kBlack) << x << ", " << y;
}

}  // namespace
}  // namespace Vela::Engine::Testing
