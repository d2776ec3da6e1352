// The UI event listeners scripts attach to widgets, driven by pointer input at screen positions
// on the virtual clock (which moves game and real time alike), with Lua handlers recording what
// they receive.

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "LuaFixture.h"
#include "engine/UiTestSupport.h"
#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "lua/events/LuaClickEventListener.h"
#include "lua/events/LuaUiEventListener.h"
#include "lua/events/UIGetClick.h"
#include "lua/events/UIPassEvent.h"

namespace Vela::Testing {
namespace {

using Assets::Code::Scripts::Common::LuaClickEventListener;
using Assets::Code::Scripts::Common::UIGetClick;
using Engine::ColorRect;
using Engine::Input;
using Engine::KeyCode;
using Engine::LogLevel;
using Engine::Ref;
using Engine::SceneObject;
using Engine::TouchPhase;
using UIEventModule::LuaUiEventListener;
using UIEventModule::UIPassEvent;
using ::testing::IsEmpty;

// Note(name) makes a handler that records its name and its value argument (not the event).
constexpr const char* kRecorder = R"LUA(
    Calls = {}
    function Note(name)
        return function(go, arg)
            local text = name
            if type(arg) == "number" then
                text = text .. (arg == math.floor(arg) and string.format("(%d)", arg) or string.format("(%.2f)", arg))
            elseif type(arg) == "boolean" or type(arg) == "string" then
                text = text .. "(" .. tostring(arg) .. ")"
            end
            Calls[#Calls + 1] = text
        end
    end
    function Take()
        local text = table.concat(Calls, " ")
        Calls = {}
        return text
    end
)LUA";

// One frame at 60 per second. Durations in the tests are whole multiples of it once the release
// frame is counted.
constexpr double kFrame = 1.0 / 60.0;

// Public throughout: the case tables below drive it.
class UiEventListenerTest : public LuaTest {
public:
    // Input state is static, so leftovers of an earlier test are cleared first. Pointer hits need
    // the event system, a canvas and its raycaster, and the fixed 800 by 600 screen keeps the
    // positions used below on it.
    UiEventListenerTest() : input(*engine) {
        Input::Reset();
        Engine::Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::GraphicRaycaster>();
    }
    // Leaves no pressed button or touch behind for the next test.
    ~UiEventListenerTest() override { Input::Reset(); }

    void SetUp() override {
        Start(kRecorder);
        // Away from start-up: the first click is compared with a last click at time zero.
        engine->Step(1.0);
    }

    // A coloured rectangle with its lower-left corner at `at`.
    Ref<SceneObject> Area(const std::string& name, glm::vec2 at, glm::vec2 size, Ref<SceneObject> parent = {}) {
        // With no parent given the object goes straight under the canvas. The ColorRect is what
        // the raycaster can hit; of two overlapping areas, the one made later lies in front.
        Ref<SceneObject> object = Engine::Testing::PlaceRect(parent ? parent : canvas, name, at, size);
        object->AddComponent<ColorRect>();
        return object;
    }

    // Hands the objects to the script's Setup(go, other).
    template <class A, class B = Ref<SceneObject>>
    void Setup(std::string_view chunk, A go, B other = {}) {
        // A failed assertion leaves only this helper, not the test that called it. The chunk
        // defines a global Setup, so a second call replaces the function while the listeners made
        // by the first stay attached.
        ASSERT_TRUE(Run(chunk)) << lastError;
        lua->CallFunction("Setup", go, other);
    }
    // Take empties the log as it reads it, so each check sees only what happened since the
    // previous one.
    std::string Calls() { return Eval("Take()"); }

    // Frames of `kFrame` covering `seconds` (one at least): whole frames keep every step under
    // the engine's longest game-time step.
    void Hold(double seconds) {
        // The first frame is unconditional, so zero seconds still takes one. The small tolerance
        // keeps rounding in the running sum from adding a frame: 0.3 s is 1 frame here plus 17 in
        // the loop, 18 in all.
        engine->Step(kFrame);
        for (double held = kFrame; held < seconds - 1e-9; held += kFrame) engine->Step(kFrame);
    }
    // A mouse press held `heldSeconds`, then released in the next frame.
    void Click(glm::vec2 point, double heldSeconds = kFrame) {
        // The release takes a frame of its own, so clicks made back to back end heldSeconds plus
        // one frame apart. Held for 0.15 - kFrame, a click lasts 8 frames and its release 1, which
        // puts it 9 frames or 0.15 s after the one before.
        Input::SetMousePosition(point);
        Input::SetMouseButton(0, true);
        Hold(heldSeconds);
        Input::SetMouseButton(0, false);
        engine->Step(kFrame);
    }
    // A touch down at `from`, held `heldSeconds`, moved to `to` and lifted there.
    void Press(glm::vec2 from, double heldSeconds, glm::vec2 to) {
        // The touch stays at its starting point for the whole hold and moves in one jump
        // afterwards, so a drag produces a single move. When both points are equal no move is sent
        // at all.
        Input::SetTouch({0, from, TouchPhase::Began});
        Hold(heldSeconds);
        if (to != from) {
            Input::SetTouch({0, to, TouchPhase::Moved});
            engine->Step(kFrame);
        }
        Input::SetTouch({0, to, TouchPhase::Ended});
        engine->Step(kFrame);
    }
    // An empty reference clears the selection, which is how the tests deselect a widget.
    void Select(Ref<SceneObject> object) { Engine::EventSystem::Current()->SetSelectedGameObject(object); }

    Engine::InputDriver input;
    Ref<SceneObject> canvas;
};

// What a script sees of a gesture on an object 200 × 200 at (100, 100), its centre at (200, 200).
struct GestureCase {
    const char* name;
    const char* script;  // defines Setup(go, other)
    // Runs after the script has attached its handlers.
    std::function<void(UiEventListenerTest&, Ref<SceneObject> go)> gesture;
    // The complete log joined by spaces, so an unexpected extra call fails the case just as a
    // missing one does.
    const char* calls;
};

// Centre of the target, which spans 100 to 300 on both axes; kOutside lies beyond it on both.
constexpr glm::vec2 kCentre{200, 200};
constexpr glm::vec2 kOutside{600, 500};

const char* const kClickScript = R"(function Setup(go)
    local l = LuaUiEventListener.Get(go)
    l.onClick = Note("onClick"); l.onDoubleClick = Note("onDoubleClick")
end)";

// Hooks up the whole release sequence to show its order: pointer up first, then tap and long
// press, then the end of the press, then the click.
const char* const kAllPress = R"(function Setup(go)
    local l = LuaUiEventListener.Get(go)
    for _, n in ipairs({"onPointerUp", "onSimpleTap", "onLongPress", "onPress", "onPointerExit", "onClick"}) do
        l[n] = Note(n)
    end
end)";

// The cases sit on both sides of each limit: 0.15 s and 0.25 s for a double click, 1.5 s and 2.5 s
// for a long press, 29 px and 40 px for a tap. The number passed to onPress is 1 on the way down,
// 2 for a release over the object and 3 for a release elsewhere.
const std::vector<GestureCase> kGestureCases = {
    {"clicks 0.15 s apart: a click, then double clicks",
     kClickScript,
     [](UiEventListenerTest& t, Ref<SceneObject>) {
         // The first click has no recent predecessor and counts as single. The third is also a
         // double click: a double click does not start the count afresh.
         t.Click(kCentre);
         t.Click(kCentre, 0.15 - kFrame);
         t.Click(kCentre, 0.15 - kFrame);
     },
     "onClick onDoubleClick onDoubleClick"},
    {"clicks 0.25 s apart are single clicks",
     kClickScript,
     [](UiEventListenerTest& t, Ref<SceneObject>) {
         // The second release comes 14 + 1 frames after the first, 0.25 s, which is already
         // outside the default window.
         t.Click(kCentre);
         t.Click(kCentre, 0.25 - kFrame);
     },
     "onClick onClick"},
    {"a wider double-click window set by script",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         l.onClick = Note("onClick"); l.onDoubleClick = Note("onDoubleClick"); l:SetClickCd(0.5)
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) {
         // The second click is held 24 frames and released in the 25th, about 0.42 s later: too
         // late for the default window, within the 0.5 s set by the script.
         t.Click(kCentre);
         t.Click(kCentre, 0.4);
     },
     "onClick onDoubleClick"},
    {"held 2.5 s without moving: tap, long press, then the press ends", kAllPress,
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, 2.5, kCentre); },
     "onPress(1) onPointerUp onSimpleTap onLongPress onPress(2) onClick onPointerExit"},
    {"held 1.5 s: a tap, no long press", kAllPress,
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, 1.5, kCentre); },
     "onPress(1) onPointerUp onSimpleTap onPress(2) onClick onPointerExit"},
    {"moved 29 px: still a tap", kAllPress,
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, kFrame, kCentre + glm::vec2(29, 0)); },
     "onPress(1) onPointerUp onSimpleTap onPress(2) onClick onPointerExit"},
    {"moved 40 px: neither tap nor long press", kAllPress,
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, 2.5, kCentre + glm::vec2(40, 0)); },
     "onPress(1) onPointerUp onPress(2) onClick onPointerExit"},
    {"left the object and released elsewhere: the press ends with 3", kAllPress,
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, kFrame, kOutside); },
     "onPress(1) onPointerExit onPointerUp onPress(3)"},
    {"an extra handler under onClick waits for onClick",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         l:AddEventListener("onClick", Note("extra"))
         Later = function() l.onClick = Note("onClick") end
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) {
         // The first click leaves no entry although the extra is registered, because onClick is
         // unset. After Later() the primary handler runs and the extra follows it. The second
         // click is held 0.5 s so that it does not count as a double click.
         t.Click(kCentre);
         ASSERT_TRUE(t.Run("Later()"));
         t.Click(kCentre, 0.5);
     },
     "onClick extra"},
    {"pointer-up extras are filed under OnPointerUp",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         l.onPointerUp = Note("onPointerUp")
         l:AddEventListener("onPointerUp", Note("wrong key"))
         l:AddEventListener("OnPointerUp", Note("OnPointerUp"))
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Click(kCentre); }, "onPointerUp OnPointerUp"},
    {"extras run in order; removing takes out the first equal entry",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         local twice = Note("twice")
         l.onClick = Note("onClick")
         l:AddEventListener("onClick", twice)
         l:AddEventListener("onClick", Note("other"))
         l:AddEventListener("onClick", twice)
         l:RemoveEventListener("onClick", twice)
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Click(kCentre); }, "onClick other twice"},
    {"enter, scroll and exit",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         for _, n in ipairs({"onPointerEnter", "onScroll", "onPointerExit"}) do l[n] = Note(n) end
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) {
         // Scrolling first brings the pointer over the object, hence onPointerEnter ahead of
         // onScroll. Moving away needs one more frame before the exit is noticed.
         t.input.Scroll(kCentre, {0, 3});
         Input::SetMousePosition(kOutside);
         t.input.Frame();
     },
     "onPointerEnter onScroll onPointerExit"},
    {"a drag within the object ends in a click, not a drop",
     R"(function Setup(go)
         local l = LuaUiEventListener.Get(go)
         for _, n in ipairs({"onBeginDrag", "onDrag", "onEndDrag", "onDrop", "onClick"}) do l[n] = Note(n) end
     end)",
     [](UiEventListenerTest& t, Ref<SceneObject>) { t.Press(kCentre, kFrame, kCentre + glm::vec2(50, 0)); },
     "onBeginDrag onDrag onClick onEndDrag"},
    {"submit on the selected object",
     R"(function Setup(go) LuaUiEventListener.Get(go).onSubmit = Note("onSubmit") end)",
     [](UiEventListenerTest& t, Ref<SceneObject> go) {
         // Submit goes to the selected object, not to the one under the pointer, so no position is
         // set.
         t.Select(go);
         t.input.PressKey(KeyCode::Return);
     },
     "onSubmit"},
};

// GoogleTest finds this overload through the argument's namespace and shows the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// mixed in.
class GestureTest : public UiEventListenerTest, public ::testing::WithParamInterface<GestureCase> {};

// The error log is checked too, because a handler that fails in Lua is logged rather than reported
// to the test.
TEST_P(GestureTest, TheScriptHearsWhatTheListenerTurnsTheGestureInto) {
    const GestureCase& c = GetParam();
    Ref<SceneObject> go = Area("Target", {100, 100}, {200, 200});
    Setup(c.script, go);
    c.gesture(*this, go);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_THAT(log.Messages(LogLevel::Error), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(UiEventListener, GestureTest, ::testing::ValuesIn(kGestureCases),
                         [](const auto& info) {
                             // Test names may hold only letters and digits, so everything else is
                             // dropped: "moved 29 px: still a tap" becomes moved29pxstillatap. Two
                             // cases must therefore differ in more than punctuation. The cast
                             // matters because std::isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(UiEventListenerTest, ADropLandsOnTheObjectUnderTheReleaseFromTheDraggedOne) {
    Ref<SceneObject> source = Area("Source", {100, 100}, {200, 200});
    Ref<SceneObject> target = Area("Target", {400, 100}, {200, 200});
    Setup(R"(function Setup(a, b)
        local s, t = LuaUiEventListener.Get(a), LuaUiEventListener.Get(b)
        s.onBeginDrag = Note("source.onBeginDrag"); s.onEndDrag = Note("source.onEndDrag")
        t.onDrop = Note("target.onDrop"); t.onPointerEnter = Note("target.onPointerEnter")
    end)",
          source, target);
    // The release point lies inside the target, which spans x 400 to 600. The single move both
    // enters the target and begins the drag; on release the target hears the drop before the
    // source hears that its drag ended.
    Press(kCentre, kFrame, {500, 200});
    EXPECT_EQ(Calls(), "target.onPointerEnter source.onBeginDrag target.onDrop source.onEndDrag");
}

TEST_F(UiEventListenerTest, WidgetValuesFollowTheirEvents) {
    // The widgets come before the listener on their objects, so they have taken the event first.
    Ref<SceneObject> toggleObject = Area("Toggle", {0, 0}, {100, 100});
    // Starts from off without raising an event, so the first click must report true.
    toggleObject->AddComponent<Engine::Toggle>()->SetIsOnWithoutNotify(false);
    Ref<SceneObject> sliderObject = Area("Slider", {100, 300}, {200, 50});
    sliderObject->AddComponent<Engine::Slider>();
    Ref<Engine::Scrollbar> scrollbar = sliderObject->AddComponent<Engine::Scrollbar>();
    scrollbar->SetValueWithoutNotify(0.4f);
    // The scrollbar shares the slider's object and would follow the same drag. Not being
    // interactable, it keeps 0.4 and shows that its current value is reported with the drag.
    scrollbar->interactable = false;
    Ref<SceneObject> dropdownObject = Area("Dropdown", {400, 0}, {100, 50});
    Ref<Engine::Dropdown> dropdown = dropdownObject->AddComponent<Engine::Dropdown>();
    dropdown->optionTexts = {"a", "b", "c"};
    dropdown->SetValueWithoutNotify(2);
    Ref<SceneObject> inputObject = Area("Input", {400, 400}, {200, 50});
    inputObject->AddComponent<Engine::InputField>()->SetText("abc");
    Setup(R"(function Setup(t, s)
        LuaUiEventListener.Get(t).onToggleChanged = Note("toggle")
        local sl = LuaUiEventListener.Get(s)
        sl.onDrag = Note("drag"); sl.onSliderChanged = Note("slider"); sl.onScrollbarChanged = Note("scrollbar")
    end)",
          toggleObject, sliderObject);
    // Redefines Setup for the other two widgets; the handlers from the first call remain.
    Setup(R"(function Setup(d, i)
        LuaUiEventListener.Get(d).onDrapDownChanged = Note("dropdown")
        LuaUiEventListener.Get(i).onInputFieldChanged = Note("input")
    end)",
          dropdownObject, inputObject);

    Click({50, 50});
    // Held long enough to stay clear of the double-click window.
    Click({50, 50}, 0.5);
    EXPECT_EQ(Calls(), "toggle(true) toggle(false)") << "after every click, without onClick";

    // The slider spans x 100 to 300, so a release at 250 gives (250 - 100) / 200 = 0.75. The one
    // move produces one drag entry, and the values follow it.
    Press({150, 325}, kFrame, {250, 325});
    EXPECT_EQ(Calls(), "drag slider(0.75) scrollbar(0.40)");

    // Selecting is enough to report the current option; the value itself did not change.
    Select(dropdownObject);
    EXPECT_EQ(Calls(), "dropdown(2)");

    // The frame reports the text once while the field is selected, and clearing the selection
    // reports it again.
    Select(inputObject);
    input.Frame();
    Select({});
    EXPECT_EQ(Calls(), "input(abc) input(abc)") << "every frame while selected, and on deselect";
    EXPECT_THAT(log.Messages(LogLevel::Error), IsEmpty());
}

// A refused click runs neither the handler nor the extra, and it does not restart the throttle:
// the third click comes only about 0.22 s after the refused one, yet it is accepted because the
// 0.5 s count from the first.
TEST_F(UiEventListenerTest, ClickListenerThrottlesClicksOnGameTime) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    Setup(R"(function Setup(go)
        Go = go
        local l = LuaClickEventListener.Get(go)
        l.onClick = Note("onClick")
        l:AddEventListener("onClick", Note("extra"))
    end)",
          go);
    Click(kCentre);       // accepted; closed for 0.5 s
    Click(kCentre, 0.3);  // 0.32 s later
    Click(kCentre, 0.2);  // 0.53 s after the first
    EXPECT_EQ(Calls(), "onClick extra onClick extra");

    // Slowed game time stretches the throttle in real time.
    engine->SetTimeScale(0.5);
    // 42 + 1 frames are 0.72 s of real time but, at half speed, only 0.36 s of game time, so this
    // click is refused. The next adds 19 frames, for 62 in all and 0.52 s of game time.
    Click(kCentre, 0.7);  // 0.36 s of game time later
    Click(kCentre, 0.3);  // 0.52 s
    EXPECT_EQ(Calls(), "onClick extra");
    engine->SetTimeScale(1.0);

    // A zero duration switches the throttle off. The first click below is held past the window
    // left by the last accepted one; the second follows two frames later and is accepted as well.
    ASSERT_TRUE(Run("LuaClickEventListener.Get(Go).clickDuration = 0"));
    Click(kCentre, 0.6);
    Click(kCentre);
    EXPECT_EQ(Calls(), "onClick extra onClick extra");
}

// Scripts can set the durations but read nil from them, so the values are checked on the C++
// component.
TEST_F(UiEventListenerTest, ClickListenerDurationsAreWriteOnlyAndFinite) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    Setup("function Setup(go) L = LuaClickEventListener.Get(go) end", go);
    ASSERT_TRUE(Run("L.clickDuration = 2; L.clickDownDuration = 3"));
    Ref<LuaClickEventListener> listener = go->GetComponent<LuaClickEventListener>();
    EXPECT_EQ(listener->_clickCd, 2.0);
    EXPECT_EQ(listener->_clickDownCd, 3.0);
    EXPECT_EQ(Eval("L.clickDuration"), "nil");
    // 0/0 is NaN. The assignment logs an error and keeps the previous 2 s without failing the
    // script, which is why Run still succeeds.
    ASSERT_TRUE(Run("L.clickDuration = 0/0"));
    EXPECT_EQ(listener->_clickCd, 2.0);
    EXPECT_THAT(log.Messages(LogLevel::Error),
                ::testing::ElementsAre("LuaClickEventListener.clickDuration needs a finite number of seconds"));
}

struct HoldCase {
    const char* name;
    std::function<void(UiEventListenerTest&)> gesture;
    const char* calls;
};

// The hold takes a second to fire. Held 1.2 s, it fires before the release; in the other two cases
// the release comes at about half a second, and where it lands decides whether the hold survives.
const std::vector<HoldCase> kHoldCases = {
    {"held a second", [](UiEventListenerTest& t) { t.Press(kCentre, 1.2, kCentre); },
     "onClickDown onClickDownDelay onClickUp onClick"},
    {"released early elsewhere: the hold still fires",
     [](UiEventListenerTest& t) {
         t.Press(kCentre, 0.5, kOutside);
         // With the 32 frames of the press this makes 72, or 1.2 s since the touch went down,
         // enough for the pending hold to fire after the release.
         t.engine->StepFrames(40);
     },
     "onClickDown onClickUp onClickDownDelay"},
    {"released early over the button: the accepted click cancels the hold",
     [](UiEventListenerTest& t) {
         t.Press(kCentre, 0.5, kCentre);
         // Runs to about two seconds after the touch went down, so a hold that was still pending
         // would have shown up.
         t.engine->StepFrames(90);
     },
     "onClickDown onClickUp onClick"},
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HoldTest : public UiEventListenerTest, public ::testing::WithParamInterface<HoldCase> {};

// The expected log would show a second onClickDownDelay, so it also proves that the hold does not
// repeat.
TEST_P(HoldTest, TheHoldFiresOnceAfterASecondOfFrameTime) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    Setup(R"(function Setup(go)
        local l = LuaClickEventListener.Get(go)
        for _, n in ipairs({"onClick", "onClickDown", "onClickDownDelay", "onClickUp"}) do l[n] = Note(n) end
    end)",
          go);
    GetParam().gesture(*this);
    EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(UiEventListener, HoldTest, ::testing::ValuesIn(kHoldCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

// Extras for click and click down wait for their primary handler; those for onUpdateSelected do
// not. The primary handler is named onUpdateSelect, while its extras are filed under
// onUpdateSelected.
TEST_F(UiEventListenerTest, UpdateSelectedExtrasRunWithoutTheirPrimaryHandler) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    Setup(R"(function Setup(go)
        local l = LuaClickEventListener.Get(go)
        l:AddEventListener("onUpdateSelected", Note("selected extra"))
        l:AddEventListener("onClick", Note("click extra"))
        l:AddEventListener("onClickDown", Note("down extra"))
        Later = function() l.onUpdateSelect = Note("onUpdateSelect") end
    end)",
          go);
    // Leaves no entry: neither onClick nor onClickDown has a primary handler, so their extras stay
    // silent.
    Click(kCentre);
    Select(go);
    input.Frame();
    EXPECT_EQ(Calls(), "selected extra");
    // Once the primary handler is set it runs ahead of the extra, in the same frame.
    ASSERT_TRUE(Run("Later()"));
    input.Frame();
    EXPECT_EQ(Calls(), "onUpdateSelect selected extra");
}

TEST_F(UiEventListenerTest, GetClickReportsAClickWithoutTakingItFromTheButtonBeneath) {
    Ref<SceneObject> buttonObject = Area("Button", {100, 100}, {200, 200});
    int buttonClicks = 0;
    buttonObject->AddComponent<Engine::Button>()->onClick.AddListener([&] { ++buttonClicks; });
    // Made after the button and larger than it, so it lies in front and would normally take the
    // click.
    Ref<SceneObject> cover = Area("Cover", {0, 0}, {400, 400});
    cover->AddComponent<UIGetClick>();
    Setup(R"LUA(function Setup(go)
        LuaClickEventListener.Get(go).onClick = function(go, event)
            Calls[#Calls + 1] = "onClick(" .. event.clickCount .. ")"
        end
    end)LUA",
          cover);
    // Both hear the same click: the button through the normal event path, the cover with an event
    // whose click count is still 0.
    Click(kCentre);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(Calls(), "onClick(0)") << "with a blank event";
    // Comes 7 frames, about 0.12 s, after the first release. The throttle belongs to the cover's
    // listener, so the button still counts the click.
    Click(kCentre, 0.1);
    EXPECT_EQ(buttonClicks, 2);
    EXPECT_EQ(Calls(), "") << "throttled";
    // The long hold takes the click past the throttle, which leaves the position as the sole
    // reason for the silence.
    Click({700, 500}, 1.0);
    EXPECT_EQ(Calls(), "") << "released away from it, never over it";

    // Disabled, its graphic takes casts again, and the cover hides the button.
    cover->GetComponent<UIGetClick>()->SetEnabled(false);
    // Again held past the throttle. The button count staying at 2 shows that the cover now takes
    // the click.
    Click(kCentre, 1.0);
    EXPECT_EQ(buttonClicks, 2);
}

TEST_F(UiEventListenerTest, PassEventLetsTheClickThroughToTheButtonBeneath) {
    Ref<SceneObject> buttonObject = Area("Button", {100, 100}, {200, 200});
    int buttonClicks = 0;
    buttonObject->AddComponent<Engine::Button>()->onClick.AddListener([&] { ++buttonClicks; });
    Ref<SceneObject> cover = Area("Cover", {0, 0}, {400, 400});
    // The baseline: a plain graphic in front blocks the button until it gets a UIPassEvent.
    Click(kCentre);
    EXPECT_EQ(buttonClicks, 0) << "the cover takes the click";

    cover->AddComponent<UIPassEvent>();
    // A second pass-through object in front is skipped too.
    Area("Front", {150, 150}, {100, 100})->AddComponent<UIPassEvent>();
    // Only the cover gets an action, so the log tells which of the two pass-through objects took
    // the click.
    Setup(R"(function Setup(pass) pass.action = Note("action") end)", cover->GetComponent<UIPassEvent>());
    // The point lies inside the front area, 150 to 250. The click goes from there past the cover,
    // without running its action, to the button.
    Click(kCentre, 0.5);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(Calls(), "");  // the front object took the click; it has no action
    // Outside the front area but still over the button, so this time the cover takes the click,
    // runs its action and passes it on.
    Click({120, 120}, 0.5);
    EXPECT_EQ(buttonClicks, 2);
    EXPECT_EQ(Calls(), "action");
    // Only the cover is here. Its action runs even with nothing to pass the click to.
    Click({350, 350}, 0.5);
    EXPECT_EQ(buttonClicks, 2) << "nothing beneath: nothing happens";
    EXPECT_EQ(Calls(), "action");
}

// The child fills the cover and has no handler of its own, so the cover handles the click although
// the child was hit. Exactly one entry shows that the click is not handed back to the cover
// through that child.
TEST_F(UiEventListenerTest, PassEventWhoseChildIsHitDoesNotPassToItself) {
    Ref<SceneObject> cover = Area("Cover", {0, 0}, {400, 400});
    cover->AddComponent<UIPassEvent>();
    Area("Child", {0, 0}, {400, 400}, cover);
    Setup(R"(function Setup(pass) pass.action = Note("action") end)", cover->GetComponent<UIPassEvent>());
    Click(kCentre);
    EXPECT_EQ(Calls(), "action");
}

TEST_F(UiEventListenerTest, AHandlerThatDestroysItsObjectEndsTheDispatch) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    Setup(R"(function Setup(go)
        local l = LuaUiEventListener.Get(go)
        l:AddEventListener("onClick", Note("extra"))
        l.onPress = Note("onPress")
    end)",
          go);
    Ref<LuaUiEventListener> listener = go->GetComponent<LuaUiEventListener>();
    // A C++ handler, so the object is destroyed without Lua being involved. The extra behind it
    // must not run once its listener is gone.
    listener->onClick = [this](Ref<SceneObject> clicked, const Engine::PointerEventData&) {
        engine->DestroyImmediate(clicked);
    };
    Click(kCentre);
    // The reference turns false when its object is destroyed. Both onPress entries were logged
    // before the click handler ran.
    EXPECT_FALSE(go);
    EXPECT_EQ(Calls(), "onPress(1) onPress(2)");

    // The same with a script's handler, which shares the extras' call into Lua.
    Ref<SceneObject> other = Area("Other", {100, 100}, {200, 200});
    Setup(R"(function Setup(go)
        local l = LuaUiEventListener.Get(go)
        l.onClick = function(go) Object.DestroyImmediate(go) end
        l:AddEventListener("onClick", Note("extra"))
    end)",
          other);
    // This listener has no onPress handler, so an empty log means just that the extra was skipped.
    Click(kCentre, 0.5);
    EXPECT_FALSE(other);
    EXPECT_EQ(Calls(), "");
    EXPECT_THAT(log.Messages(LogLevel::Error), IsEmpty());
}

TEST_F(UiEventListenerTest, AFailingHandlerIsLoggedAndTheOthersStillRunOnTheSameEvent) {
    Ref<SceneObject> go = Area("Button", {100, 100}, {200, 200});
    // The handler marks the event before it fails. The first extra logs that mark, which proves
    // that it receives the same event and that the error did not stop the dispatch.
    Setup(R"(function Setup(go)
        local l = LuaUiEventListener.Get(go)
        l.onClick = function(go, event) event.seen = "by the first" error("handler broke") end
        l:AddEventListener("onClick", function(go, event) Calls[#Calls + 1] = event.seen end)
        l:AddEventListener("onClick", Note("last"))
    end)",
          go);
    Click(kCentre);
    EXPECT_EQ(Calls(), "by the first last");
    // Exactly one error, matched by substring because the logged message may carry more than the
    // script's own text.
    EXPECT_THAT(log.Messages(LogLevel::Error), ::testing::ElementsAre(::testing::HasSubstr("handler broke")));
}

TEST_F(UiEventListenerTest, DestroyingAListenerReleasesEveryScriptFunction) {
    Ref<SceneObject> a = Area("A", {100, 100}, {200, 200});
    Ref<SceneObject> b = Area("B", {400, 100}, {200, 200});
    // Held has weak keys, so it counts the functions without keeping them alive: an entry lasts
    // only while a listener refers to it. Each call of held() has to yield a distinct function for
    // the count to work.
    Setup(R"(
        Held = setmetatable({}, {__mode = "k"})
        local function held() local f = function() end; Held[f] = true; return f end
        function Setup(a, b)
            local l, c = LuaUiEventListener.Get(a), LuaClickEventListener.Get(b)
            l.onClick = held(); l.onInputFieldChanged = held(); l:AddEventListener("onClick", held())
            c.onClick = held(); c.onClickDownDelay = held(); c:AddEventListener("onUpdateSelected", held())
        end
        function HeldCount() collectgarbage(); collectgarbage(); local n = 0 for _ in pairs(Held) do n = n + 1 end return n end
    )",
          a, b);
    // Three functions on each listener: two handlers and one extra. HeldCount collects garbage
    // before counting, so all six are still referenced.
    EXPECT_EQ(Eval("HeldCount()"), "6");
    engine->Destroy(a);
    engine->Destroy(b);
    // Destroy takes effect with the frame, not at the call, so the listeners let go of their
    // functions only after this step.
    engine->StepFrames(1);
    EXPECT_EQ(Eval("HeldCount()"), "0");
}

}  // namespace
}  // namespace Vela::Testing
