// Buttons, toggles, invisible hit areas, mirroring and the safe destroy, used through injected input.

#include <gmock/gmock.h>

#include "WidgetFixture.h"
#include "engine/ui/EventRelay.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/Text.h"
#include "ui/ButtonScale.h"
#include "ui/tessel/BaseButton.h"
#include "ui/tessel/TesEmptyImage.h"
#include "ui/tessel/TesFlippable.h"
#include "ui/tessel/TesToggle.h"
#include "ui/tessel/TesselTools.h"

namespace Vela::Engine::Testing {
namespace {

using Tessel::UI::BaseButton;
using Tessel::UI::TesEmptyImage;
using Tessel::UI::TesEmptyMask;
using Tessel::UI::TesFlippable;
using Tessel::UI::TesselTools;
using Tessel::UI::TesToggle;
using Tessel::UI::TesToggleGroup;
using Tessel::UI::ToggleTransition;

// Drives buttons, toggles, empty hit areas, flipped graphics and the destroy helpers on a live
// canvas, mostly by moving and pressing an injected mouse and then stepping the engine. Time comes
// from the stepped frames, counted at 60 a second, so a wait of 0.3 s is written as 18 steps.
// Press and Release split a click into halves, each followed by one input frame, so a test can
// look at the state while the button is down. Callbacks record into locals of the test by
// reference, which is why loops destroy their widget before those locals go away. The toggle
// fixture builds on this one and adds a filled group and a reader of its states.
class ButtonTest : public WidgetTest {
protected:
    Ref<BaseButton> Button(glm::vec2 at = {100, 100}) { return Widget<BaseButton>("Button", at, {200, 100}); }
    // Leaves the mouse down over the object's centre until Release. The position is set before the
    // button state, so the frame that sees the press already has the pointer over the object.
    void Press(const SceneObject& object) {
        Input::SetMousePosition(InputDriver::ScreenCentre(object));
        Input::SetMouseButton(0, true);
        input.Frame();
    }
    // Does not move the mouse, so the button goes up wherever Press put the pointer and press and
    // release land on the same object.
    void Release() {
        Input::SetMouseButton(0, false);
        input.Frame();
    }
};

// The two gaps lie on either side of the half-second lock, which is 30 frames: 0.3 s gives 18
// steps and the second click is dropped, 0.6 s gives 36 and it counts.
TEST_F(ButtonTest, TheClickLockLetsOneClickThroughPerHalfSecond) {
    const struct {
        double gap;
        int clicks;
    } cases[] = {{0.3, 1}, {0.6, 2}};
    for (const auto& c : cases) {
        Ref<BaseButton> button = Button();
        int clicks = 0;
        button->SetOnClick([&](Ref<BaseButton> clicked) {
            EXPECT_EQ(clicked, button);
            ++clicks;
        });
        engine->Step();
        input.ClickOn(button->Owner());
        engine->StepFrames(int(c.gap * 60));
        input.ClickOn(button->Owner());
        EXPECT_EQ(clicks, c.clicks) << "clicks " << c.gap << " s apart";
        // The next pass puts its button at the same place, and this button's callback refers to
        // locals of this pass, so the object has to go before the pass ends.
        engine->DestroyImmediate(button->Owner());
    }
}

TEST_F(ButtonTest, DisablingClosesTheLockAndEnablingOpensIt) {
    Ref<BaseButton> button = Button();
    int clicks = 0;
    button->SetOnClick([&](Ref<BaseButton>) { ++clicks; });
    engine->Step();
    // PointerClick goes straight to the button without mouse or frames. No engine time passes
    // between the two clicks of this test, so the second can only count because enabling reset the
    // lock, not because the lock ran out.
    button->PointerClick();
    EXPECT_FALSE(button->_canClick);
    button->SetEnabled(false);
    button->SetEnabled(true);
    EXPECT_TRUE(button->_canClick) << "enabling opens the lock at once";
    button->PointerClick();
    EXPECT_EQ(clicks, 2);
    // The second click closed the lock again and its reopening is still pending. Disabling must
    // cancel that: 60 frames are twice the lock's length, so a surviving timer would have set
    // `_canClick` by then.
    button->SetEnabled(false);
    engine->StepFrames(60);
    EXPECT_FALSE(button->_canClick) << "the cancelled lock does not open a disabled button";
}

TEST_F(ButtonTest, AnEchoGoesOutOnEveryClickAndOnDelayFollowsIt) {
    Ref<BaseButton> button = Button();
    button->_showDiverge = true;
    int clicks = 0;
    std::vector<double> delays;
    // Engine time of the one accepted click, from which the delay of the first callback is
    // measured.
    double first = 0;
    button->SetOnClick([&](Ref<BaseButton>) {
        ++clicks;
        first = engine->Time();
    });
    button->SetOnDelay([&](Ref<BaseButton>) { delays.push_back(engine->Time()); });
    engine->Step();
    // New children go to the end, so the old count is also the index of the first echo.
    const std::size_t before = canvas->ChildCount();
    input.ClickOn(button->Owner());
    // Six frames are 0.1 s, well inside the half-second lock. The second click therefore raises no
    // click callback, yet still makes an echo and later a delay callback.
    engine->StepFrames(6);
    input.ClickOn(button->Owner());  // inside the lock, and over the first echo
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(canvas->ChildCount(), before + 2) << "an echo per click, locked or not";
    Ref<SceneObject> echo = canvas->Child(before);
    EXPECT_FALSE(echo->GetComponent<BaseButton>()) << "the echo is no button";
    EXPECT_EQ(echo->GetTransform().LocalPosition(), button->GetTransform().LocalPosition());
    // Together with the six frames before, about 0.4 s after the first click: late enough for the
    // echo to have visibly grown and faded, early enough for it to exist.
    engine->StepFrames(18);
    Ref<CanvasGroup> group = echo->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_LT(group->alpha, 1.0f);
    EXPECT_GT(echo->GetTransform().LocalScale().y, 1.0f);
    // Brings the total to at least 84 frames, 1.4 s. The second delay is due about 0.9 s after the
    // first click (0.1 + 0.8), so both have arrived and both echoes are gone.
    for (int i = 0; i < 60; ++i) engine->Step(1.0 / 60.0);
    ASSERT_EQ(delays.size(), 2u);
    // The callback can only run on a frame, so the time may be off by a frame; one and a half
    // frames are allowed.
    EXPECT_NEAR(delays[0] - first, 0.8, 1.5 / 60) << "4 × _divergeDuration after the click";
    EXPECT_FALSE(echo) << "the echo is gone once it has grown";
    EXPECT_EQ(canvas->ChildCount(), before);
}

// The first two cases release after 12 frames, while the one-second shrink is still running; the
// third releases after 90, when it is over. The resting scale of 2 tells an absolute target from a
// relative one: the press must reach 0.9, not 2 × 0.9 = 1.8.
TEST_F(ButtonTest, APressShrinksToTheAbsoluteScaleAndAnEarlyReleaseWaitsForIt) {
    const struct {
        glm::vec3 resting;
        double releaseAfter;
    } cases[] = {{glm::vec3(1.0f), 0.2}, {glm::vec3(2.0f), 0.2}, {glm::vec3(1.0f), 1.5}};
    for (const auto& c : cases) {
        Ref<BaseButton> button = Button();
        button->GetTransform().SetLocalScale(c.resting);
        // Long tweens, so that a frame moves the scale little.
        button->_pressedDuration = 1.0f;
        engine->Step();
        Press(button->Owner());
        float smallest = c.resting.x;
        // 200 frames are 3.3 s, enough for the latest release at 1.5 s and the way back.
        for (int i = 0; i < 200; ++i) {
            if (i == int(c.releaseAfter * 60)) Release();
            engine->Step(1.0 / 60.0);
            // The scale is sampled once a frame, so the lowest sample can miss the true minimum a
            // little. The tolerance of 0.03 below covers that, given the slow tween.
            smallest = std::min(smallest, button->GetTransform().LocalScale().x);
        }
        EXPECT_NEAR(smallest, 0.9f, 0.03f) << "the press reaches `scale` from a resting " << c.resting.x;
        EXPECT_EQ(button->GetTransform().LocalScale(), c.resting) << "and returns";
        EXPECT_FALSE(button->_inMin);
        EXPECT_TRUE(button->_isUp);
        engine->DestroyImmediate(button->Owner());
    }
}

TEST_F(ButtonTest, WithoutShowScaleAPressChangesNothingAndClicksStillWork) {
    Ref<BaseButton> button = Button();
    button->showScale = false;
    int clicks = 0;
    button->SetOnClick([&](Ref<BaseButton>) { ++clicks; });
    engine->Step();
    Press(button->Owner());
    engine->StepFrames(18);
    EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1.0f));
    Release();
    EXPECT_EQ(clicks, 1);
    // After a press and release with scaling on, `_isUp` is true, as the test above checks; here
    // it keeps its false, which shows that the press was skipped.
    EXPECT_FALSE(button->_isUp) << "the press handler did not run";
}

TEST_F(ButtonTest, APressedButtonIsDrawnSmaller) {
    Ref<BaseButton> button = Button({300, 250});
    button->Owner().GetComponent<ColorRect>()->color = {0, 0, 1, 1};
    engine->Step();
    ScreenRenderer renderer(*engine);
    // Renders anew on each call, so the answer reflects the latest step and not an earlier
    // picture.
    auto blue = [&](int x, int y) {
        auto shot = renderer.Render({0, 0, 0, 1});
        return shot && shot->At(x, y).b > 200;
    };
    // Just inside the right edge; it shrinks towards its pivot, the lower-left corner (x 300..500).
    EXPECT_TRUE(blue(495, 300));
    Press(button->Owner());
    engine->StepFrames(20);
    // The width becomes 200 × 0.9 = 180, so the right edge moves from 500 to 480. Column 495 is
    // now outside and 470 still inside, which shows that the button shrank and did not vanish.
    EXPECT_FALSE(blue(495, 300)) << "shrunk to 0.9";
    EXPECT_TRUE(blue(470, 300));
    Release();
    engine->StepFrames(20);
    EXPECT_TRUE(blue(495, 300));
}

// Adds toggle groups to the button fixture. A group built here takes its default index as current
// only after a frame, so the tests step the engine before they read or change the selection.
class ToggleTest : public ButtonTest {
protected:
    // A group of `count` toggles, each with a text label, the group selecting `defaultIndex`.
    Ref<TesToggleGroup> Group(int count, int defaultIndex = 0) {
        Ref<SceneObject> object = PlaceRect(canvas, "Tabs", {0, 0}, {800, 100});
        Ref<TesToggleGroup> group = object->AddComponent<TesToggleGroup>();
        group->defaultIndex = defaultIndex;
        for (int i = 0; i < count; ++i) {
            // The toggle is created below the group's object, since a toggle finds its group among
            // its ancestors. The list is filled separately, and both are needed for a click to
            // select.
            Ref<TesToggle> toggle =
                Widget<TesToggle>("Tab" + std::to_string(i), {10.0f + 150 * i, 10}, {100, 50}, object);
            toggle->text = SceneObject::Create("Label", toggle->OwnerRef())->AddComponent<Text>();
            toggle->toggleTransition = ToggleTransition::None;
            // Writing the field directly bypasses the group and its events, so the label's colour
            // must be brought in line by PlayEffect. The text has to be set before that call,
            // because without one PlayEffect does nothing.
            toggle->m_IsOn = i == defaultIndex;
            toggle->PlayEffect(true);
            group->toggleList.push_back(toggle);
        }
        return group;
    }
    // The result follows the order of `toggleList`, so position i is the toggle that
    // SelectIndex(i) turns on.
    static std::vector<bool> States(const Ref<TesToggleGroup>& group) {
        std::vector<bool> states;
        for (const auto& toggle : group->toggleList) states.push_back(toggle->isOn());
        return states;
    }
};

TEST_F(ToggleTest, SelectingAnIndexRaisesTheEventsBeforeTheToggles) {
    Ref<TesToggleGroup> group = Group(3);
    engine->Step();
    EXPECT_EQ(group->CurrentIndex(), 0) << "the default on the first frame";
    EXPECT_EQ(States(group), (std::vector<bool>{true, false, false}));
    std::vector<std::string> heard;
    std::vector<bool> atEvents;
    group->onDeselect().AddListener([&](int i) { heard.push_back("deselect " + std::to_string(i)); });
    // Takes the states during the select event, the later of the two, so a toggle changed before
    // or between the events would show up here.
    group->onSelect().AddListener([&](int i) {
        heard.push_back("select " + std::to_string(i));
        atEvents = States(group);
    });

    const struct {
        int index;
        std::vector<std::string> events;
        // The rows run in order on one group, each starting from the selection the last one left.
        // Choosing the current index or -1 does nothing. Index 7 lies past the three toggles but
        // still becomes current: it raises both events, turns all toggles off, and is the one
        // deselected by the next row.
        std::vector<bool> states;
    } steps[] = {
        {2, {"deselect 0", "select 2"}, {false, false, true}},
        {2, {}, {false, false, true}},
        {-1, {}, {false, false, true}},
        {7, {"deselect 2", "select 7"}, {false, false, false}},
        {1, {"deselect 7", "select 1"}, {false, true, false}},
    };
    for (const auto& step : steps) {
        heard.clear();
        const std::vector<bool> before = States(group);
        // Preset so that a step without events, which does not run the listener, still passes the
        // comparison below.
        atEvents = before;
        group->SelectIndex(step.index);
        EXPECT_EQ(atEvents, before) << "the toggles change after the events";
        EXPECT_EQ(heard, step.events) << "SelectIndex(" << step.index << ")";
        EXPECT_EQ(States(group), step.states) << "SelectIndex(" << step.index << ")";
    }
}

TEST_F(ToggleTest, AClickWithThePrimaryButtonSelectsTheToggle) {
    Ref<TesToggleGroup> group = Group(3);
    engine->Step();
    input.ClickOn(group->toggleList[1]->Owner());
    EXPECT_EQ(group->CurrentIndex(), 1);
    // Sent to the toggle directly, as ClickOn stands for the primary button.
    PointerEventData right;
    right.button = PointerButton::Right;
    group->toggleList[2]->OnPointerClick(right);
    EXPECT_EQ(group->CurrentIndex(), 1) << "another button is ignored";

    Ref<TesToggle> loose = Widget<TesToggle>("Loose", {500, 400}, {100, 50});
    EXPECT_FALSE(loose->_toggleGroup);
    loose->PointerClick();  // nothing to select in
    // A child of the group's object that is not put in `toggleList`: it knows its group but has no
    // index there, so its click must leave the selection alone.
    Ref<TesToggle> outside = Widget<TesToggle>("Outside", {10, 10}, {10, 10}, group->OwnerRef());
    EXPECT_EQ(outside->_toggleGroup, group) << "found among the ancestors";
    outside->PointerClick();
    EXPECT_EQ(group->CurrentIndex(), 1) << "a toggle not in the list changes nothing";
}

TEST_F(ToggleTest, TheStateShowsAsTheTextColourAtOnceOrFaded) {
    Ref<TesToggleGroup> group = Group(2);
    Ref<TesToggle> instant = group->toggleList[0], faded = group->toggleList[1];
    faded->toggleTransition = ToggleTransition::Fade;
    faded->duration = 0.5f;
    engine->Step();
    EXPECT_EQ(instant->text->color, instant->selectColor);
    EXPECT_EQ(faded->text->color, faded->normalColor) << "shown at once when enabled";

    // Set acts on this toggle alone, without a selection in the group, so only the colour change
    // is under test.
    instant->Set(false);
    EXPECT_EQ(instant->text->color, instant->normalColor) << "`None` changes it in the same frame";
    faded->SetIsOn(true);
    EXPECT_EQ(faded->text->color, faded->normalColor);
    // 16 frames are 0.27 s of the 0.5 s fade. Green falls on the way to red, so a value between
    // the two bounds means a colour part way and neither end.
    engine->StepFrames(16);
    EXPECT_GT(faded->text->color.g, 0.05f);
    EXPECT_LT(faded->text->color.g, 0.95f) << "half way into the fade to red";
    // 46 frames in all, 0.77 s, are past the end of the fade, so the colour must match exactly.
    engine->StepFrames(30);
    EXPECT_EQ(faded->text->color, faded->selectColor);
    faded->text = {};
    faded->PlayEffect(true);  // without a text: nothing
}

TEST_F(ButtonTest, AnEmptyImageDrawsNothingButTakesClicks) {
    Ref<SceneObject> area = PlaceRect(canvas, "Area", {100, 100}, {200, 200});
    area->AddComponent<TesEmptyImage>();
    Ref<EventRelay> relay = area->AddComponent<EventRelay>();
    int clicks = 0;
    relay->AddEntry(RelayedEvent::PointerClick).callback.AddListener([&](PointerEventData&) { ++clicks; });
    Ref<TesEmptyMask> mask = PlaceRect(canvas, "Mask", {400, 100}, {200, 200})->AddComponent<TesEmptyMask>();
    std::vector<std::string> heard;
    mask->SetOnClick([&] { heard.push_back("click"); });
    mask->SetOnPress([&](bool down) { heard.push_back(down ? "down" : "up"); });
    engine->Step();

    // Columns 200 and 500 are the middles of the two areas (100 + 100 and 400 + 100). The pixels
    // must keep the clear colour, and the vertex count below rules out a black shape that would
    // look the same.
    auto shot = ScreenRenderer(*engine).Render({0, 0, 0, 1});
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->At(200, 400), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(shot->At(500, 400), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(area->GetComponent<TesEmptyImage>()->Mesh().VertexCount(), 0u);

    input.ClickOn(*area);
    EXPECT_EQ(clicks, 1) << "the invisible area is hit";
    input.ClickOn(mask->Owner());
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(ButtonTest, FlippingMirrorsTheVerticesAboutTheRectangleCentre) {
    // A rectangle 40 × 20 centred on (10, 0) in its own space.
    Ref<SceneObject> object = PlaceRect(canvas, "Picture", {100, 100}, {40, 20});
    Ref<RectTransform> rect = object->GetComponent<RectTransform>();
    // Moves the centre away from the pivot: x runs from -0.25 × 40 = -10 to 30, with its centre at
    // 10. Mirrored about the centre, the left edge goes to 30; about the pivot it would go to 10,
    // so the cases can tell the two apart.
    rect->SetPivot({0.25f, 0.5f});
    Ref<ColorRect> graphic = object->AddComponent<ColorRect>();
    Ref<TesFlippable> flip = object->AddComponent<TesFlippable>();
    const Rect r = rect->GetRect();
    ASSERT_FLOAT_EQ(r.x + r.width / 2, 10.0f);
    ASSERT_FLOAT_EQ(r.y + r.height / 2, 0.0f);
    const glm::vec3 topLeft{r.x, r.y + r.height, 0}, bottomRight{r.x + r.width, r.y, 0};

    const struct {
        bool horizontal, vertical;
        glm::vec3 first;  // where the top-left vertex goes
    } cases[] = {
        {false, false, topLeft},
        {true, false, {bottomRight.x, topLeft.y, 0}},
        {false, true, {topLeft.x, bottomRight.y, 0}},
        {true, true, bottomRight},
    };
    for (const auto& c : cases) {
        flip->SetHorizontal(c.horizontal);
        flip->SetVertical(c.vertical);
        const VertexStream& mesh = graphic->Mesh();
        ASSERT_EQ(mesh.VertexCount(), 4u);
        EXPECT_EQ(mesh.Vertices()[0].position, c.first) << c.horizontal << c.vertical;
        // The vertex moves while its texture coordinate stays with it, and that is what mirrors
        // the picture.
        EXPECT_EQ(mesh.Vertices()[0].uv0, glm::vec2(0, 1)) << "texture coordinates stay";
    }
    // Read after the loop's last Mesh() call, so nothing is pending and another call must hand
    // back the same mesh without a build.
    const std::uint64_t builds = graphic->MeshBuilds();
    graphic->Mesh();
    EXPECT_EQ(graphic->MeshBuilds(), builds) << "an unchanged graphic is not rebuilt";
}

TEST_F(ButtonTest, TheSafeDestroyDetachesAtOnceAndDestroysAtTheFrameEnd) {
    Ref<SceneObject> parent = SceneObject::Create("Parent", canvas);
    Ref<SceneObject> byObject = SceneObject::Create("A", parent);
    Ref<SceneObject> byRect = PlaceRect(parent, "B", {0, 0}, {1, 1});
    Ref<ColorRect> component = SceneObject::Create("C", parent)->AddComponent<ColorRect>();
    // Covers the kinds of argument: an object, a RectTransform, which takes its whole object with
    // it, another component, which goes alone, and an empty reference, which is ignored. Hence one
    // of the three children remains.
    TesselTools::Destroy(byObject);
    TesselTools::Destroy(byRect->GetComponent<RectTransform>());
    TesselTools::Destroy(component);
    TesselTools::Destroy({});
    EXPECT_EQ(parent->ChildCount(), 1u) << "objects leave their parent at once, a component's object stays";
    EXPECT_TRUE(byObject && byRect && component) << "destroyed at the end of the frame";
    engine->Step();
    EXPECT_FALSE(byObject || byRect || component);
    TesselTools::Destroy(byObject);  // already gone: ignored

    Ref<SceneObject> templ = PlaceRect(canvas, "Template", {5, 5}, {10, 10});
    // The scale of 3 and the parent's layer 5 are there to differ from the expected copy: AddChild
    // resets the scale to one and takes the layer from the parent.
    templ->GetTransform().SetLocalScale(glm::vec3(3.0f));
    parent->SetLayer(5);
    Ref<SceneObject> child = TesselTools::AddChild(parent, templ);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(child->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(child->Layer(), 5);
    Ref<SceneObject> loose = TesselTools::AddChild({}, templ);
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->Parent()) << "no parent: the copy is returned unattached";
}

// Unlike BaseButton there is no tween: the one frame inside Press or Release is enough to reach
// the exact scale, so no further steps follow. The resting scale of 2 shows that the component
// sets its own.
TEST_F(ButtonTest, ButtonScaleShrinksAtOnceWhilePressed) {
    Ref<ButtonScale> button = Widget<ButtonScale>("Plain", {100, 100}, {200, 100});
    button->GetTransform().SetLocalScale(glm::vec3(2.0f));
    engine->Step();
    EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1.0f)) << "scale one from the first frame";
    Press(button->Owner());
    EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0.9f));
    Release();
    EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1.0f));
}

}  // namespace
}  // namespace Vela::Engine::Testing
