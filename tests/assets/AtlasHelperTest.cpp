// The dynamic icon atlas with real PNG icons in the sandbox: cells counted per user and reused,
// a second atlas once the first is full, freed cells of earlier atlases taken first, icon sizes,
// pixel placement, one upload per changed atlas per frame, and an atlas cell on the screen.

#include <gmock/gmock.h>

#include "ImageFixture.h"
#include "assets/AtlasHelper.h"
#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenRenderer.h"

namespace Qorvn::Testing {
namespace {

using Vela::Engine::Image;
using Vela::Engine::Ref;
using Vela::Engine::Rgba8;
using Vela::Engine::SceneObject;
using Vela::Engine::SpriteRenderer;
using Vela::Engine::Texture2D;
using Vela::Tool::AtlasHelper;
using Vela::Tool::IconAtlas;
using Vela::Tool::IconNode;

constexpr Rgba8 kClear{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 200, 0, 255};

// Gives each test an atlas helper on an object of its own, on top of the sandbox, server and log
// of the resource fixture. The helper is held by a plain pointer, which does not keep it alive.
class AtlasTest : public ImageTest {
protected:
    AtlasTest() {
        auto root = SceneObject::Create("AtlasHelperRoot");
        helper = root->AddComponent<AtlasHelper>().Get();
    }
    // An icon file in the sandbox, as the icon path `name` names it.
    void PutIcon(const std::string& name, int width, int height, Rgba8 color) const {
        PutImage("assets/art/ui/img/" + name + ".png", SolidPng(width, height, color));
    }
    Ref<Image> NewImage(const std::string& name) { return SceneObject::Create(name)->AddComponent<Image>(); }
    // Cells are numbered along x first: in an atlas of 12 columns cell 5 starts at x 405, y 0, and
    // cell 13 is row 1, column 1. The reference is to the live cell, so counts read through it are
    // current.
    const IconNode& Cell(std::size_t atlas, std::size_t index) const {
        return helper->AtlasList()[atlas]->NodeList()[index];
    }
    Texture2D& AtlasTexture(std::size_t atlas) const { return *helper->AtlasList()[atlas]->Tex(); }
    // Shows `count` different icons "icon<first>".. on images of their own.
    void ShowIcons(int first, int count) {
        // Every name is new, so each icon takes a cell of its own and holds it with a count of 1
        // until the name is released.
        for (int i = first; i < first + count; ++i) {
            PutIcon("icon" + std::to_string(i), 2, 2, kRed);
            helper->F_ChangeImageIcon(NewImage("image"), "icon" + std::to_string(i));
        }
    }

    AtlasHelper* helper = nullptr;
};

TEST_F(AtlasTest, OneIconShownThreeTimesIsOneCellCountedThriceAndReusedWithoutLoadingOnceFreed) {
    PutIcon("sword", 10, 10, kRed);
    Ref<Image> a = NewImage("a"), b = NewImage("b");
    Ref<SpriteRenderer> c = SceneObject::Create("c")->AddComponent<SpriteRenderer>();
    helper->F_ChangeImageIcon(a, "sword");
    helper->F_ChangeImageIcon(b, "sword");
    helper->F_ChangeSpriteRendererIcon(c, "sword");
    ASSERT_EQ(helper->AtlasList().size(), 1u);
    EXPECT_EQ(Cell(0, 0).V_Path(), "sword");
    EXPECT_EQ(Cell(0, 0).V_Ref(), 3);
    EXPECT_EQ(a->spriteObject, Cell(0, 0).V_Image());
    EXPECT_EQ(b->spriteObject, Cell(0, 0).V_Image());
    EXPECT_EQ(c->sprite, Cell(0, 0).V_Image());
    EXPECT_TRUE(Cell(0, 1).V_Path().empty());

    // Users are counted by icon name, not by image, so three releases undo the three uses above.
    // At zero the cell keeps its path and pixels, which lets the same icon come back without a
    // load as long as no other has taken the cell.
    for (int i = 0; i < 3; ++i) helper->F_ReleaseIcon("sword");
    EXPECT_EQ(Cell(0, 0).V_Ref(), 0);
    // The file is gone from the sandbox and the server has none: a load would fail and fetch.
    std::filesystem::remove(sandbox / "assets/art/ui/img/sword.png");
    helper->F_ChangeImageIcon(NewImage("d"), "sword");
    EXPECT_EQ(Cell(0, 0).V_Ref(), 1);
    EXPECT_EQ(server.TotalRequests(), 0);
    EXPECT_TRUE(log.Messages(Vela::Engine::LogLevel::Error).empty());
}

TEST_F(AtlasTest, AFullAtlasLeadsToASecondOneAndFreedCellsOfTheFirstAreTakenBeforeItsNewOnes) {
    // 144 icons fill one atlas exactly. A cell is 80 pixels plus 1 of spacing, so 12 cells reach
    // to 972 of the 1024 pixels and a thirteenth would not fit.
    ShowIcons(0, 144);
    ASSERT_EQ(helper->AtlasList().size(), 1u);
    const IconAtlas& first = *helper->AtlasList()[0];
    EXPECT_EQ(first.RowNum(), 12);
    EXPECT_EQ(first.ColNum(), 12);
    EXPECT_EQ(AtlasTexture(0).Name(), "AtlasDynamic_0");
    EXPECT_EQ(AtlasTexture(0).Width(), 1024);
    EXPECT_EQ(AtlasTexture(0).Height(), 1024);
    EXPECT_EQ(AtlasTexture(0).wrapMode, Vela::Engine::TextureWrapMode::Clamp);
    EXPECT_EQ(AtlasTexture(0).filterMode, Vela::Engine::FilterMode::Bilinear);
    EXPECT_FALSE(AtlasTexture(0).mipmaps);
    // The last cell: row 11, column 11, from pixel 891 on both axes.
    EXPECT_EQ(Cell(0, 143).V_iRow(), 11);
    EXPECT_EQ(Cell(0, 143).V_iCol(), 11);
    EXPECT_EQ(Cell(0, 143).V_iStartPixelRow(), 891);
    EXPECT_EQ(Cell(0, 143).V_iStartPixelCol(), 891);
    EXPECT_EQ(Cell(0, 13).V_iStartPixelRow(), 81) << "column 1";
    EXPECT_EQ(Cell(0, 13).V_iStartPixelCol(), 81) << "row 1";
    // The sprite covers the 80 pixels of the icon without the spacing, so a neighbour's pixels are
    // not part of it.
    EXPECT_EQ(Cell(0, 143).V_Image()->TextureRect(), (Vela::Engine::Rect{891, 891, 80, 80}));

    ShowIcons(144, 1);
    ASSERT_EQ(helper->AtlasList().size(), 2u);
    EXPECT_EQ(AtlasTexture(1).Name(), "AtlasDynamic_1");
    EXPECT_EQ(Cell(1, 0).V_Path(), "icon144");
    ASSERT_EQ(helper->CurrShowTex().size(), 2u);
    EXPECT_EQ(helper->CurrShowTex()[1], helper->AtlasList()[1]->Tex());

    // Cell 5 of the first atlas is freed; the next new icon goes there, not into the second atlas.
    helper->F_ReleaseIcon("icon5");
    PutIcon("shield", 3, 3, kBlue);
    Ref<Image> image = NewImage("image");
    helper->F_ChangeImageIcon(image, "shield");
    EXPECT_EQ(image->spriteObject, Cell(0, 5).V_Image());
    EXPECT_EQ(Cell(0, 5).V_Path(), "shield");
    EXPECT_EQ(Cell(0, 5).V_Ref(), 1);
    // No frame has run since the icon was shown: GetPixel reads the filled pixels without waiting
    // for an upload.
    EXPECT_EQ(AtlasTexture(0).GetPixel(5 * 81, 0), kBlue) << "the cell's pixels are the new icon's";
    EXPECT_TRUE(Cell(1, 1).V_Path().empty());
}

TEST_F(AtlasTest, AnIconAsLargeAsACellFillsItExactlyAndALargerOneIsRefused) {
    // 80 × 80, its top row blue: the copy keeps the icon upright at the cell's lower left.
    auto icon = Vela::Engine::Bitmap::Create(80, 80, kRed);
    // Row 0 is the top of a bitmap but the bottom of a texture, so this blue row is expected at
    // texture row 79.
    for (int x = 0; x < 80; ++x) icon->Set(x, 0, kBlue);
    PutImage("assets/art/ui/img/exact.png", *Vela::Engine::EncodePng(*icon));
    PutIcon("small", 2, 2, kGreen);
    PutIcon("large", 81, 81, kGreen);
    PutIcon("wide", 81, 10, kGreen);

    helper->F_ChangeImageIcon(NewImage("a"), "exact");
    helper->F_ChangeImageIcon(NewImage("b"), "small");
    const Texture2D& texture = AtlasTexture(0);
    EXPECT_EQ(texture.GetPixel(0, 0), kRed);
    EXPECT_EQ(texture.GetPixel(79, 78), kRed);
    EXPECT_EQ(texture.GetPixel(0, 79), kBlue);
    EXPECT_EQ(texture.GetPixel(79, 79), kBlue);
    EXPECT_EQ(texture.GetPixel(80, 0), kClear) << "the spacing column stays empty";
    EXPECT_EQ(texture.GetPixel(0, 80), kClear) << "the spacing row stays empty";
    EXPECT_EQ(texture.GetPixel(81, 0), kGreen) << "the second cell starts at 81";
    EXPECT_EQ(texture.GetPixel(82, 1), kGreen);
    EXPECT_EQ(texture.GetPixel(83, 0), kClear) << "a small icon leaves the rest of its cell as it was";

    // One icon is too large both ways and the other only in width; either is enough to be refused.
    // Both rounds expect cell 2, because a refused icon leaves the cell without path or user, free
    // for the next one.
    for (const char* refused : {"large", "wide"}) {
        SCOPED_TRACE(refused);
        Ref<Image> image = NewImage("c");
        helper->F_ChangeImageIcon(image, refused);
        EXPECT_TRUE(log.Contains(std::string("有道具图片尺寸不对，路径为：") + refused));
        EXPECT_EQ(image->spriteObject, Cell(0, 2).V_Image()) << "the cell is handed out as it is";
        EXPECT_TRUE(Cell(0, 2).V_Path().empty());
        EXPECT_EQ(Cell(0, 2).V_Ref(), 0);
        EXPECT_EQ(texture.GetPixel(162, 0), kClear);
    }
}

TEST_F(AtlasTest, ReleasingUnknownIconsChangesNothingAndOverReleasingIsReported) {
    PutIcon("sword", 2, 2, kRed);
    helper->F_ChangeImageIcon(NewImage("a"), "sword");
    // An unknown name matches no cell, so no count moves and nothing is logged.
    helper->F_ReleaseIcon("unknown");
    helper->F_ReleaseIcon("");
    EXPECT_EQ(Cell(0, 0).V_Ref(), 1);
    EXPECT_TRUE(log.Messages(Vela::Engine::LogLevel::Error).empty());

    // The count goes from 1 to 0 to -1. It is not held at zero, and the error is logged by the
    // release that takes it below.
    helper->F_ReleaseIcon("sword");
    helper->F_ReleaseIcon("sword");
    EXPECT_EQ(Cell(0, 0).V_Ref(), -1);
    EXPECT_TRUE(log.Contains("有图标引用计数竟然小于0了，名称为：sword"));
}

TEST_F(AtlasTest, AnIconFilledIntoAnOverReleasedCellHasOneUserAndKeepsItsCell) {
    // Set before the first icon is shown, while there is no atlas yet. One cell per atlas makes
    // any wrong reuse visible at once, as the next icon either overwrites the cell or opens a
    // second atlas.
    helper->m_DefaultTexSize = helper->m_DefaultGridSize = 2;  // atlases of one cell
    PutIcon("sword", 2, 2, kRed);
    PutIcon("shield", 2, 2, kBlue);
    PutIcon("axe", 2, 2, kGreen);
    helper->F_ChangeImageIcon(NewImage("a"), "sword");
    helper->F_ReleaseIcon("sword");
    helper->F_ReleaseIcon("sword");  // once too often: the count is -1
    helper->F_ChangeImageIcon(NewImage("b"), "shield");
    ASSERT_EQ(helper->AtlasList().size(), 1u);
    EXPECT_EQ(Cell(0, 0).V_Path(), "shield");
    // Filling the cell sets the count to 1 instead of adding 1 to -1. A sum of 0 would mark the
    // cell as free while its icon is on show, and the axe would be drawn over the shield.
    EXPECT_EQ(Cell(0, 0).V_Ref(), 1);
    // The shield is shown: the next icon goes to a new atlas, not over it.
    helper->F_ChangeImageIcon(NewImage("c"), "axe");
    ASSERT_EQ(helper->AtlasList().size(), 2u);
    EXPECT_EQ(AtlasTexture(0).GetPixel(0, 0), kBlue);
}

TEST_F(AtlasTest, AMissingIconIsFetchedFromTheServerAndAnIconNobodyHasLeavesTheCellEmpty) {
    // The icon is on the server only. The checks follow the call with no frame between, so the
    // fetch has to finish inside it.
    ServeImage("assets/art/ui/img/far.png", SolidPng(4, 4, kBlue));
    helper->F_ChangeImageIcon(NewImage("a"), "far");
    EXPECT_EQ(Cell(0, 0).V_Path(), "far");
    EXPECT_EQ(AtlasTexture(0).GetPixel(3, 3), kBlue);

    Ref<Image> image = NewImage("b");
    helper->F_ChangeImageIcon(image, "nowhere");
    // The image still receives the cell's sprite, but the cell records neither path nor user and
    // so remains free.
    EXPECT_EQ(image->spriteObject, Cell(0, 1).V_Image());
    EXPECT_TRUE(Cell(0, 1).V_Path().empty());
    EXPECT_EQ(Cell(0, 1).V_Ref(), 0);
    helper->F_ChangeImageIcon({}, "far");
    EXPECT_EQ(Cell(0, 0).V_Ref(), 1) << "no image, no user";
}

TEST_F(AtlasTest, IconsFilledInOneFrameCostOneUploadPerAtlasAndShowOnlyAfterIt) {
    Vela::Engine::Screen::SetSize(40, 20);
    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Vela::Engine::Canvas>();
    auto object = SceneObject::Create("Icon", canvas);
    auto rect = object->AddComponent<Vela::Engine::RectTransform>();
    // Anchors and pivot at the lower left put the image on screen pixels 4 to 14 on both axes. The
    // cell's 80 pixels shrink to 10, so the colours meet at y 9: y 12 is blue and y 5 green.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition({4, 4});
    rect->SetSizeDelta({10, 10});
    Ref<Image> shown = object->AddComponent<Image>();
    Vela::Engine::ScreenRenderer renderer(*engine);
    // Counts y from the bottom, as the layout does, while the picture's rows start at the top: in
    // a height of 20, y 8 is row 11. Every call renders anew.
    auto pixel = [&](int x, int y) {
        auto shot = renderer.Render();
        EXPECT_TRUE(shot) << shot.Error();
        return shot->At(x, shot->Height() - 1 - y);
    };

    engine->Step();
    // Its upper half blue, its lower half green: the screen shows the cell upright.
    auto icon = Vela::Engine::Bitmap::Create(80, 80, kGreen);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) icon->Set(x, y, kBlue);
    PutImage("assets/art/ui/img/first.png", *Vela::Engine::EncodePng(*icon));
    helper->F_ChangeImageIcon(shown, "first");
    ShowIcons(0, 149);  // the rest of the first atlas and 6 cells of a second
    ASSERT_EQ(helper->AtlasList().size(), 2u);
    // This one upload came before "first" was filled, since the screen does not show that icon
    // yet. The 144 fills have added none of their own.
    EXPECT_EQ(AtlasTexture(0).UploadCount(), 1u);
    EXPECT_EQ(pixel(8, 8), (Rgba8{0, 0, 0, 255})) << "filled, not yet uploaded: the cell shows nothing";

    engine->Step();
    // One more for each atlas, although 144 cells changed in one and 6 in the other: the step
    // uploads a changed texture once, however many icons went in.
    EXPECT_EQ(AtlasTexture(0).UploadCount(), 2u);
    EXPECT_EQ(AtlasTexture(1).UploadCount(), 2u);
    EXPECT_EQ(pixel(8, 12), kBlue);
    EXPECT_EQ(pixel(8, 5), kGreen);
    EXPECT_EQ(pixel(2, 2), (Rgba8{0, 0, 0, 255})) << "outside the image";

    engine->Step();
    EXPECT_EQ(AtlasTexture(0).UploadCount(), 2u) << "nothing changed, nothing uploaded";
}

}  // namespace
}  // namespace Qorvn::Testing
