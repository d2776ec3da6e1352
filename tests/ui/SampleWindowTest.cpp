// The sample's widget window, packed by the release packer, loaded from its bundle, instantiated
// and drawn: buttons, tabs, a centring list, an emoji chat line and an outlined title.

#include <gmock/gmock.h>

#include "TempFolder.h"
#include "WidgetFixture.h"
#include "app/pack/ReleasePacker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/UICenterOnChild.h"
#include "ui/tessel/BaseButton.h"
#include "ui/tessel/TesToggle.h"
#include "ui/text/EmojiIndex.h"
#include "ui/text/EmojiText.h"
#include "ui/text/OutlineText.h"

namespace Vela::Engine::Testing {
namespace {

namespace fs = std::filesystem;

// Each test packs the sample afresh in its own temporary folder, because the constructor does the
// packing. A constructor cannot use ASSERT, so failures there are recorded with ADD_FAILURE and
// the test body still runs; OpenWindow then returns null and the body's ASSERT_TRUE stops it.
class SampleWindowTest : public WidgetTest {
protected:
    SampleWindowTest() {
        App::Pack::PackOptions options;
        options.source = fs::path(VELA_SOURCE_DIR) / "sample";
        options.out = out.Path();
        options.version = "1.0.0.1";
        auto packed = App::Pack::PackRelease(options);
        if (!packed) ADD_FAILURE() << packed.Error();
        const fs::path streaming = out.Path() / "package/streaming";
        Application::SetSandboxPath(streaming);
        // The emoji index is static state, so it is reset here and again in the destructor to keep
        // one test's entries out of the next.
        EmojiIndex::Reset();
        // The order matters: OpenWindow looks for the window in bundles[0], so the windows bundle
        // has to load first.
        for (const char* bundle : {"assets/resources/windows.corvel3d", "assets/art/ui/common.corvel3d"}) {
            auto loaded = AssetBundle::LoadFromFile(streaming / bundle);
            if (!loaded)
                ADD_FAILURE() << loaded.Error();
            else
                bundles.push_back(*loaded);
        }
    }
    ~SampleWindowTest() override { EmojiIndex::Reset(); }

    // The window, centred on the 800 × 600 canvas.
    Ref<SceneObject> OpenWindow() {
        // Null here means no bundle loaded, which the constructor has already reported.
        if (bundles.empty()) return {};
        Ref<TemplateAsset> templ = RefCast<TemplateAsset>(
            bundles[0]->LoadAsset("Assets/Resources/Windows/WidgetWindow.template.json"));
        if (!templ) {
            // A missing template lists each asset name as a failure, so the log shows what the
            // path should be compared with.
            for (const std::string& name : bundles[0]->GetAllAssetNames())
                ADD_FAILURE() << "the bundle holds " << name;
            return {};
        }
        Ref<SceneObject> window = Instantiate(*templ->Template(), canvas);
        // Work that widgets do in their first frames, such as the tab group's default selection,
        // must be over before a test measures or draws.
        engine->StepFrames(2);
        return window;
    }
    Bitmap Shot() {
        // A failed render becomes an empty bitmap, which a test can check with Empty().
        auto shot = ScreenRenderer(*engine).Render({0, 0, 0, 1});
        return shot ? std::move(*shot) : Bitmap();
    }
    // Screen pixel (y down) of a point in an object's rectangle, given as fractions of it.
    static glm::ivec2 At(const SceneObject& object, glm::vec2 fraction) {
        // Corners 0 and 2 are diagonal opposites, so scaling their difference by the fraction
        // reaches any point of the rectangle. World units serve as pixels because the canvas has
        // scale 1; only y is flipped, e.g. world y 300 becomes row 600 - 1 - 300 = 299.
        const auto corners = object.GetComponent<RectTransform>()->WorldCorners();
        const glm::vec3 p = corners[0] + (corners[2] - corners[0]) * glm::vec3(fraction, 0);
        return {int(p.x), 600 - 1 - int(p.y)};
    }
    static Rgba8 Pixel(const Bitmap& shot, glm::ivec2 at) { return shot.At(at.x, at.y); }

    // Declared before the bundles and therefore destroyed after them, so the bundles are released
    // while their folder still exists.
    Vela::Testing::TempFolder out;
    std::vector<Ref<AssetBundle>> bundles;
};

TEST_F(SampleWindowTest, TheWindowShowsItsWidgets) {
    Ref<SceneObject> window = OpenWindow();
    ASSERT_TRUE(window);
    const Bitmap shot = Shot();
    ASSERT_FALSE(shot.Empty());

    Ref<SceneObject> ok = window->FindChild("OkButton");
    ASSERT_TRUE(ok && ok->GetComponent<Tessel::UI::BaseButton>());
    EXPECT_EQ(Pixel(shot, At(*ok, {0.05f, 0.5f})), (Rgba8{51, 102, 230, 255})) << "the blue button";

    // The tab group selected its default on the first frame: its label is red.
    Ref<Tessel::UI::TesToggleGroup> tabs =
        window->FindChild("Tabs")->GetComponent<Tessel::UI::TesToggleGroup>();
    // This has to be an ASSERT, since the lines below index the list.
    ASSERT_EQ(tabs->toggleList.size(), 3u);
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_EQ(tabs->toggleList[0]->text->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(tabs->toggleList[1]->text->color, (Color{1, 1, 1, 1}));

    // The list's middle item sits at the view's centre; the list clips the rest.
    Ref<SceneObject> list = window->FindChild("List");
    EXPECT_EQ(Pixel(shot, At(*list, {0.5f, 0.5f})), (Rgba8{77, 204, 102, 255})) << "Item3";
    ASSERT_TRUE(window->FindChild("List/Content")
                    ->GetComponent<Assets::Code::Scripts::UIComponent::UICenterOnChild>()
                    ->mScrollRect);

    // The chat line: its first emoji is drawn from the atlas's green cell.
    Ref<EmojiText> chat = window->FindChild("Chat")->GetComponent<EmojiText>();
    const VertexStream& mesh = chat->Mesh();
    // Counts in quads of four vertices and stops at the first whose uv1 is not zero, which marks
    // an emoji. With 8 quads and no emoji it ends at 8, and 8 * 4 < 32 fails the assertion below
    // instead of reading past the mesh.
    std::size_t emoji = 0;
    while (emoji * 4 < mesh.VertexCount() && mesh.Vertices()[emoji * 4].uv1 == glm::vec2(0.0f)) ++emoji;
    ASSERT_LT(emoji * 4, mesh.VertexCount()) << chat->emojitext();
    const auto quad = mesh.Vertices().subspan(emoji * 4, 4);
    // Vertices 0 and 2 are opposite corners, so their mean is the quad's middle; mesh positions
    // are local and need the object's matrix.
    const glm::vec4 centre = chat->Owner().GetTransform().LocalToWorldMatrix() *
                             glm::vec4((quad[0].position + quad[2].position) / 2.0f, 1.0f);
    EXPECT_EQ(shot.At(int(centre.x), 600 - 1 - int(centre.y)), (Rgba8{40, 200, 80, 255}));
    EXPECT_NE(chat->emojitext().find("#999"), std::string::npos) << "an unknown code stays text";

    // The title: yellow glyphs on a black outline.
    Ref<OutlineText> title = window->FindChild("Title")->GetComponent<OutlineText>();
    const VertexStream& outlined = title->Mesh();
    bool yellow = false, black = false;
    // Each glyph takes 54 vertices, and its own box is read from the last six, starting at 48. An
    // empty mesh leaves both flags false and fails the test.
    for (std::size_t i = 0; i + 54 <= outlined.VertexCount(); i += 54) {
        const UiVertex* glyph = &outlined.Vertices()[i + 48];
        // Boxes narrower than 4 units have too little to sample.
        if (glyph[1].position.x - glyph[0].position.x < 4) continue;
        const glm::mat4& world = title->Owner().GetTransform().LocalToWorldMatrix();
        const glm::vec4 left = world * glm::vec4(glyph[0].position, 1),
                        right = world * glm::vec4(glyph[2].position, 1);
        // Along the glyph box's middle row: some yellow, and black just outside its left edge.
        const int y = 600 - 1 - int((left.y + right.y) / 2);
        // The flags gather over all glyphs, so one hit is enough. Thresholds instead of an exact
        // colour also accept blended edge pixels.
        for (int x = int(left.x); x <= int(right.x); ++x)
            yellow |= shot.At(x, y).r > 200 && shot.At(x, y).b < 100;
        // The scan goes 3 pixels past the box on both sides to reach the outline. Shot renders on
        // black, so x is held between 120 and 680 to keep the backdrop at the sides from counting
        // as outline.
        for (int x = int(left.x) - 3; x <= int(right.x) + 3; ++x)
            black |= shot.At(x, y) == Rgba8{0, 0, 0, 255} && x > 120 && x < 680;
    }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(black);
}

TEST_F(SampleWindowTest, APressedButtonShrinksOnTheScreen) {
    Ref<SceneObject> window = OpenWindow();
    ASSERT_TRUE(window);
    Ref<SceneObject> ok = window->FindChild("OkButton");
    // The point is computed once, before the press, because At follows the button as it scales. At
    // 0.9 about the centre the left edge moves in to 0.5 - 0.45 = 0.05 of the width, which leaves
    // this point at 0.02 outside the button.
    const glm::ivec2 edge = At(*ok, {0.02f, 0.5f});
    EXPECT_EQ(Pixel(Shot(), edge), (Rgba8{51, 102, 230, 255}));
    // The pointer must be over the button before the mouse button goes down. The 20 frames after
    // each change give the scaling time to finish.
    Input::SetMousePosition(InputDriver::ScreenCentre(*ok));
    Input::SetMouseButton(0, true);
    input.Frame();
    engine->StepFrames(20);
    EXPECT_NE(Pixel(Shot(), edge), (Rgba8{51, 102, 230, 255})) << "pressed to 0.9 about its centre";
    Input::SetMouseButton(0, false);
    input.Frame();
    engine->StepFrames(20);
    EXPECT_EQ(Pixel(Shot(), edge), (Rgba8{51, 102, 230, 255}));
}

}  // namespace
}  // namespace Vela::Engine::Testing
