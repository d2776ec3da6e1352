// Frame animations, sprite sheets, screen fit, spinning and the window show and close effect.

#include <gmock/gmock.h>
#include <glm/gtc/quaternion.hpp>

#include "WidgetFixture.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Images.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/anim/SequenceImage.h"
#include "ui/anim/UIAtlasAniVO.h"
#include "ui/anim/UIAtlasImage.h"
#include "ui/anim/UIImageAnimation.h"
#include "ui/layers/AdaptationFullScreen.h"
#include "ui/layers/ParticleMask.h"
#include "ui/layers/RotationAround.h"
#include "ui/layers/UIEffectShader.h"
#include "ui/layers/ViewEffect.h"

namespace Vela::Engine::Testing {
namespace {

// Checks components that change with time or with the screen: sprite animations, sheet cells, the
// background fit, spinning, sheet effects, particle clipping and a window's show and close. Most
// tests set up an object, step a counted number of frames at 60 a second and compare the result
// with the frame, angle or size worked out for that moment. Several components read their settings
// when they become enabled, so the tests fill them in while the object is inactive, or switch the
// component off and on afterwards. Frame counts are often chosen just past a boundary so that
// rounding cannot decide the outcome.
class LayerTest : public WidgetTest {
protected:
    // A record of `count` sprites named "f0", "f1", ... of widths 10, 11, ...
    Ref<UIAtlasAniVO> Record(int count, int fps, bool loop) {
        Ref<UIAtlasAniVO> record = SceneObject::Create("Record")->AddComponent<UIAtlasAniVO>();
        record->fps = fps;
        record->loop = loop;
        auto texture = Texture2D::Create(64, 64, "sheet");
        // Each sprite is one unit wider than the last, so the size of an image tells which sprite
        // it was fitted to: 12 means index 2.
        for (int i = 0; i < count; ++i)
            record->sprites.push_back(
                Sprite::Create(*texture, {0, 0, float(10 + i), 10}, {0.5f, 0.5f}, "f" + std::to_string(i)));
        return record;
    }
    Ref<UIImageAnimation> Animation(Ref<UIAtlasAniVO> record) {
        Ref<SceneObject> object = PlaceRect(canvas, "Anim", {0, 0}, {50, 50});
        // Kept inactive until `aniVO` is set, so the animation is first enabled with its record in
        // place.
        object->SetActive(false);
        Ref<UIImageAnimation> animation = object->AddComponent<UIImageAnimation>();
        animation->aniVO = record;
        object->SetActive(true);
        return animation;
    }
    // The sprite the animation's image shows, by index in the record (-1: none, or disabled).
    static int Shown(const Ref<UIImageAnimation>& animation) {
        if (!animation->img || !animation->img->Enabled()) return -1;
        const auto& sprites = animation->aniVO->sprites;
        // Compares the sprite objects themselves and not their names, so the index is clear even
        // though all sprites share one texture.
        for (std::size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i] == animation->img->spriteObject) return int(i);
        return -1;
    }
};

// 61 frames at 10 fps are 1.02 s, frame 10. Looping over four sprites gives 10 mod 4 = 2; without
// a loop the last, 3, is held. 91 frames reach frame 15, and 15 mod 4 = 3, so both cases then
// agree.
TEST_F(LayerTest, AnAnimationPlaysInRealTimeAndLoopsOrHoldsTheLastFrame) {
    const struct {
        bool loop;
        int after1s;
    } cases[] = {{false, 3}, {true, 2}};
    for (const auto& c : cases) {
        Ref<UIImageAnimation> animation = Animation(Record(4, 10, c.loop));
        engine->SetTimeScale(0);  // real time: the game's time scale does not matter
        engine->StepFrames(61);   // just past 1 s
        EXPECT_EQ(Shown(animation), c.after1s) << "loop " << c.loop;
        // The window effect hides objects of this name while closing, so the animation's image
        // depends on having it.
        EXPECT_EQ(animation->img->Owner().Name(), "DotRemove");
        EXPECT_FLOAT_EQ(animation->img->GetRectTransform()->Size().x, float(10 + c.after1s)) << "native size";
        engine->StepFrames(30);
        EXPECT_EQ(Shown(animation), 3) << "1.5 s: frame 15 mod 4, or the last held";
        engine->SetTimeScale(1);
        engine->DestroyImmediate(animation->Owner());
    }
}

TEST_F(LayerTest, FramesAreChosenAndWrappedSafely) {
    Ref<UIImageAnimation> animation = Animation(Record(4, 10, true));
    // Indices wrap over the four sprites: -1 becomes 3, and 6 becomes 2.
    animation->GoAndStop(-1);
    EXPECT_EQ(Shown(animation), 3) << "a negative index wraps";
    animation->GoAndStop(6);
    EXPECT_EQ(Shown(animation), 2);
    animation->GoAndPlay(3);
    // 3 / 10 gives 0.3 s; integer division would have given 0.
    EXPECT_DOUBLE_EQ(animation->elapsedTime, 0.3) << "i / fps in real numbers";
    animation->SetLoop = false;
    // 4 is one past the last index, so with looping off it ends the playback where it would
    // otherwise wrap to 0.
    animation->GoToFrame(4);
    EXPECT_FALSE(animation->isPlaying) << "past the end without SetLoop";

    // With no frame rate, i / fps has no value: the elapsed time stays 0 and the chosen frame must
    // survive the following half second.
    animation->aniVO->fps = 0;
    animation->RePlay();
    animation->GoAndPlay(2);
    EXPECT_DOUBLE_EQ(animation->elapsedTime, 0);
    engine->StepFrames(30);
    EXPECT_EQ(animation->currentFrameIndex, 2) << "no frame rate holds the frame";

    animation->aniVO->sprites[1] = {};
    animation->GoAndStop(1);
    EXPECT_FALSE(animation->img->Enabled()) << "a missing sprite hides the image";
    // With no sprites there is no length to wrap an index by. Nothing is compared afterwards; the
    // calls only have to return.
    animation->aniVO->sprites.clear();
    animation->ForceUpdate();
    animation->GoToFrame(3);  // an empty list changes nothing
}

TEST_F(LayerTest, AnAtlasImageShowsASpriteByName) {
    Ref<UIAtlasImage> image = PlaceRect(canvas, "Icon", {0, 0}, {5, 5})->AddComponent<UIAtlasImage>();
    image->aniVO = Record(3, 10, false);
    image->Show("f2");
    ASSERT_TRUE(image->img);
    EXPECT_EQ(image->img->spriteObject, image->aniVO->sprites[2]);
    EXPECT_EQ(image->aniVO->GetSpriteByName("f1"), image->aniVO->sprites[1]);
    // An unknown name must also drop the old sprite, not just hide the image, or "f2" would still
    // be set.
    image->Show("missing");
    EXPECT_FALSE(image->img->Enabled());
    EXPECT_FALSE(image->img->spriteObject);
}

TEST_F(LayerTest, ASequenceImageShowsOneCellOfItsSheet) {
    Ref<SequenceImage> sheet = PlaceRect(canvas, "Sheet", {0, 0}, {40, 20})->AddComponent<SequenceImage>();
    sheet->RowCount = 2;
    sheet->ColCount = 4;
    sheet->Speed = 0;
    // The sheet was enabled when it was added, before its rows, columns and speed were set; this
    // enables it again with those values.
    sheet->SetEnabled(false);
    sheet->SetEnabled(true);
    // A 2 × 4 sheet has cells of 0.25 × 0.5, counted from the upper left. Index 5 is column 1 of
    // the lower row, so (0.25, 0); 11 wraps to 11 mod 8 = 3, and -1 to 7.
    const struct {
        int index, cell;
        glm::vec2 uv;
    } cases[] = {{5, 5, {0.25f, 0}}, {0, 0, {0, 0.5f}}, {11, 3, {0.75f, 0.5f}}, {-1, 7, {0.75f, 0}}};
    for (const auto& c : cases) {
        sheet->SetIndex(c.index);
        EXPECT_EQ(sheet->CurrentCell(), c.cell);
        const VertexStream& mesh = sheet->Mesh();
        ASSERT_EQ(mesh.VertexCount(), 4u);
        EXPECT_EQ(mesh.Vertices()[0].uv0, c.uv) << "cell " << c.cell;
        // Corners 0 and 2 are opposite, so together they fix both the place and the size of the
        // cell.
        EXPECT_EQ(mesh.Vertices()[2].uv0, c.uv + glm::vec2(0.25f, 0.5f));
    }
    glm::vec2 origin, size;
    SequenceImage::CellUv(0, 0, -3, origin, size);
    EXPECT_EQ(size, glm::vec2(1, 1)) << "rows and columns below 1 count as 1";
}

TEST_F(LayerTest, ASequenceShownOnceDeactivatesAfterItsLastCell) {
    Ref<SequenceImage> sheet = PlaceRect(canvas, "Once", {0, 0}, {40, 20})->AddComponent<SequenceImage>();
    sheet->RowCount = 2;
    sheet->ColCount = 4;
    sheet->Once = true;
    sheet->SetEnabled(false);
    sheet->SetEnabled(true);
    // At 30 cells a second 15 frames reach 7.5, so the last cell, 7, is showing. The sheet ends
    // after 8 / 30 = 0.267 s, and 17 frames are 0.283 s.
    engine->StepFrames(15);  // 0.25 s: cell 7
    EXPECT_TRUE(sheet->Owner().ActiveSelf());
    EXPECT_EQ(sheet->CurrentCell(), 7);
    engine->StepFrames(2);  // past 8 / 30 s
    EXPECT_FALSE(sheet->Owner().ActiveSelf());
}

TEST_F(LayerTest, TheBackgroundCoversScreensOfAnyShape) {
    // The sizes equal 1334 × 750 enlarged by the ratio of the two aspects, plus 2 on each side
    // length. For 1200 × 600 the ratio is 2 / 1.7787 = 1.1244, which gives 1500 + 2 by 843.3 + 2.
    const struct {
        int width, height;
        glm::vec2 size;
    } cases[] = {{1200, 600, {1502.0f, 845.3f}}, {800, 600, {1781.6f, 1002.5f}}, {1334, 750, {1336, 752}}};
    for (const auto& c : cases) {
        // Must come before the component is added, as the size is worked out then: it is read
        // below without a frame in between.
        Screen::SetSize(c.width, c.height);
        Ref<SceneObject> object = PlaceRect(canvas, "Background", {0, 0}, {10, 10});
        object->AddComponent<AdaptationFullScreen>();
        const glm::vec2 size = object->GetComponent<RectTransform>()->Size();
        EXPECT_NEAR(size.x, c.size.x, 0.1f) << c.width << " x " << c.height;
        EXPECT_NEAR(size.y, c.size.y, 0.1f) << c.width << " x " << c.height;
    }
    // A height of 0 leaves no aspect to work with, so the component keeps the 10 × 10 and logs a
    // message. The capture has to exist before the component does.
    Screen::SetSize(800, 0);
    Vela::Engine::LogCapture log;
    Ref<SceneObject> flat = PlaceRect(canvas, "Flat", {0, 0}, {10, 10});
    flat->AddComponent<AdaptationFullScreen>();
    EXPECT_EQ(flat->GetComponent<RectTransform>()->Size(), glm::vec2(10, 10));
    EXPECT_THAT(log.Messages(), testing::Contains(testing::HasSubstr("the size stays")));
}

TEST_F(LayerTest, ClockwiseTurnsAboutMinusZ) {
    const struct {
        AroundType type;
        float degrees;
    } cases[] = {{AroundType::Clockwise, -10}, {AroundType::Anticlockwise, 10}};
    for (const auto& c : cases) {
        Ref<RotationAround> spin = SceneObject::Create("Spin", canvas)->AddComponent<RotationAround>();
        spin->SetAroundType(c.type);
        // The first frame only starts the turn; the other 60 are one second at 10 degrees a
        // second.
        engine->StepFrames(61);  // the first frame starts it
        const glm::vec3 turned = spin->GetTransform().LocalRotation() * glm::vec3(1, 0, 0);
        // Turns the x axis and measures its angle, so the sign gives the direction. The tolerance
        // is a little over one frame's turn, 10 / 60 = 0.17 degrees.
        EXPECT_NEAR(glm::degrees(std::atan2(turned.y, turned.x)), c.degrees, 0.2f);
        engine->DestroyImmediate(spin->Owner());
    }
}

TEST_F(LayerTest, ASheetEffectSetsItsUniformsAndEndsAfterItsFrames) {
    const struct {
        int rows, columns, frames;
        float fps;
        bool loop, destroy;
        float showTime;
        const char* end;  // "hidden", "destroyed", "running"
    } cases[] = {
        {2, 4, 8, 16, false, false, 0.5f, "hidden"},
        {0, -1, 4, 8, false, true, 0.5f, "destroyed"},
        {2, 2, 4, 8, true, false, 0.5f, "running"},
        {2, 2, 4, 0, false, false, 0, "running"},
    };
    for (const auto& c : cases) {
        Vela::Engine::LogCapture log;
        Ref<SceneObject> object = PlaceRect(canvas, "Effect", {0, 0}, {10, 10});
        object->SetActive(false);
        Ref<UIEffectShader> effect = object->AddComponent<UIEffectShader>();
        EXPECT_FALSE(effect->interMaterial) << "no resource manager: no material";
        // Stands in for the material that was not loaded. It must be there before the object is
        // activated, because the uniforms are written into it then.
        effect->interMaterial = std::make_shared<Vela::UI::UiMaterial>();
        effect->Row = c.rows;
        effect->Column = c.columns;
        effect->FramesAll = c.frames;
        effect->FramesPerS = c.fps;
        effect->Loop = c.loop;
        effect->DestoryInEnd = c.destroy;
        object->SetActive(true);
        // Refers into the effect's material, so it is read only before the frames run; one case
        // destroys the effect during them.
        const auto& m = *effect->interMaterial;
        EXPECT_FLOAT_EQ(m.floats.at("_SizeX"), float(std::max(1, c.columns)));
        EXPECT_FLOAT_EQ(m.floats.at("_SizeY"), float(std::max(1, c.rows)));
        EXPECT_EQ(m.ints.at("_FramCnt"), c.frames);
        EXPECT_EQ(m.ints.at("_Loop"), c.loop ? 1 : 0);
        EXPECT_FLOAT_EQ(effect->ShowTime, c.showTime);
        ASSERT_TRUE(effect->image) << "an image is added";
        engine->StepFrames(40);
        // The reference turns false once the object is destroyed, so that is tested before
        // ActiveSelf is called on it.
        const std::string end = !object ? "destroyed" : object->ActiveSelf() ? "running" : "hidden";
        EXPECT_EQ(end, c.end) << c.rows << "x" << c.columns << " at " << c.fps;
        if (c.fps <= 0) {
            EXPECT_THAT(log.Messages(), testing::Contains(testing::HasSubstr("is not positive")));
        }
        if (object) engine->DestroyImmediate(*object);
    }
}

TEST_F(LayerTest, AParticleEffectIsClippedToItsMaskAndFollowsTheScroll) {
    Ref<SceneObject> view = PlaceRect(canvas, "View", {100, 200}, {300, 150});
    view->AddComponent<RectMask>();
    Ref<ScrollRect> scroll = view->AddComponent<ScrollRect>();
    Ref<SceneObject> content = PlaceRect(view, "Content", {0, 0}, {600, 150});
    scroll->content = content->GetComponent<RectTransform>();
    engine->Step();  // laid out
    Ref<ParticleMask> clip = SceneObject::Create("Sparks", content)->AddComponent<ParticleMask>();
    engine->Step();
    ASSERT_TRUE(clip->mt);
    EXPECT_EQ(clip->mask, view->GetComponent<RectMask>());
    // The rectangle is held as left, bottom, right, top: 100 + 300 = 400 and 200 + 150 = 350.
    EXPECT_EQ(clip->mt->vectors.at("_ClipRect"), glm::vec4(100, 200, 400, 350));
    // Moving the mask makes a new clip computation visible: left and right become 150 and 450. The
    // content is twice as wide as the view, so there is room to scroll.
    view->GetComponent<RectTransform>()->SetAnchoredPosition({150, 200});
    scroll->SetNormalizedPosition({0.5f, 0});
    engine->Step();
    EXPECT_EQ(clip->mt->vectors.at("_ClipRect"), glm::vec4(150, 200, 450, 350)) << "clipped again on scroll";
}

// A window with one object for each rule of the effect: particles that change layer, particles on
// layer 14 that are left alone, and an image named "DotRemove" that is hidden on closing. They
// exist before Show is called, since the effect acts on what it finds under the root.
class ViewEffectTest : public LayerTest {
protected:
    ViewEffectTest() {
        window = PlaceRect(canvas, "Window", {0, 0}, {400, 300});
        root = SceneObject::Create("Root", window);
        effect = window->AddComponent<ViewEffect>();
        effect->ScaleRoot = root;
        sparks = SceneObject::Create("Sparks", root);
        sparks->AddComponent<ParticleSystem>();
        kept = SceneObject::Create("Kept", root);
        kept->AddComponent<ParticleSystem>();
        kept->SetLayer(14);
        dots = SceneObject::Create("DotRemove", root);
        dots->AddComponent<Image>();
    }
    Ref<SceneObject> window, root, sparks, kept, dots;
    Ref<ViewEffect> effect;
};

TEST_F(ViewEffectTest, ShowGrowsAndFadesInThenCloseCallsBack) {
    effect->Show();
    // Read without a frame in between: Show must set the start of the fade and growth itself, or
    // the window would flash at full size.
    EXPECT_EQ(effect->canvasGroup->alpha, 0);
    EXPECT_EQ(root->GetTransform().LocalScale(), glm::vec3(0.5f));
    EXPECT_EQ(sparks->Layer(), 5);
    EXPECT_EQ(kept->Layer(), 14);
    EXPECT_TRUE(dots->ActiveSelf());
    engine->StepFrames(60);
    EXPECT_FLOAT_EQ(effect->canvasGroup->alpha, 1);
    EXPECT_EQ(root->GetTransform().LocalScale(), glm::vec3(1.0f));

    int closed = 0;
    effect->Close([&] { ++closed; });
    // Particles move to layer 15 as soon as closing begins, while the window is still fading; Show
    // had put them on layer 5.
    EXPECT_EQ(sparks->Layer(), 15);
    EXPECT_FALSE(dots->ActiveSelf());
    effect->SetActiveParticleSystem(true);
    EXPECT_EQ(sparks->Layer(), 15) << "a hidden window shows no effects";
    engine->StepFrames(30);
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(effect->canvasGroup->alpha, 0);
}

TEST_F(ViewEffectTest, AShowDuringTheClosingFadeCancelsTheCallback) {
    effect->Show();
    engine->StepFrames(60);
    int closed = 0;
    effect->Close([&] { ++closed; });
    // Five frames leave the closing fade under way, so the second Show has to stop it as well as
    // drop its callback. The 60 frames that follow are twice what a full close needed in the test
    // above.
    engine->StepFrames(5);
    effect->Show();
    engine->StepFrames(60);
    EXPECT_EQ(closed, 0);
    EXPECT_FLOAT_EQ(effect->canvasGroup->alpha, 1) << "the new show's fade is not fought by the old one";
    effect->isGradient = false;
    // No frame is stepped after this call, so the callback must have run before Close returned.
    effect->Close([&] { ++closed; });
    EXPECT_EQ(closed, 1) << "without a fade: at once";
}

}  // namespace
}  // namespace Vela::Engine::Testing
