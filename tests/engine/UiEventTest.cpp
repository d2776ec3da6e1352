// UI events from injected input: what is hit, in what order, and what each handler hears.

#include <functional>

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "UiTestSupport.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Notes every event it takes as "<object>.<event>".
class Listener : public EventHandler {
public:
    static constexpr std::string_view kTypeName = "TestListener";
    static constexpr std::uint32_t kAll = 0x1FFFF;
    static constexpr std::uint32_t kDragEvents = kInitializePotentialDrag | kBeginDrag | kDrag | kEndDrag;
    // Drag events only when asked for: a handler of drags changes what a press does.
    Listener() : EventHandler(kAll & ~kDragEvents) {}

    // Passes a new event mask to the base class: Take(kDrop) makes a drop target, Take(kAll) lets
    // a listener hear drags as well.
    void Take(std::uint32_t events) { SetHandles(events); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData& data) override {
        Note("click");
        clickCount = data.clickCount;
    }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("init-drag"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin-drag"); }
    // The journal holds names alone, so the movement is summed here; a test can then compare the
    // total with the pointer's path.
    void OnDrag(PointerEventData& data) override {
        Note("drag");
        dragged += data.delta;
    }
    void OnEndDrag(PointerEventData&) override { Note("end-drag"); }
    void OnDrop(PointerEventData&) override { Note("drop"); }
    void OnScroll(PointerEventData& data) override {
        Note("scroll");
        scrolled += data.scrollDelta;
    }
    void OnSelect() override { Note("select"); }
    void OnDeselect() override { Note("deselect"); }
    // Only the downward direction gets a name of its own; the others are all noted as "move".
    void OnMove(AxisEventData& axis) override { Note(axis.moveDir == MoveDirection::Down ? "move-down" : "move"); }
    void OnSubmit() override { Note("submit"); }
    void OnCancel() override { Note("cancel"); }

    int clickCount = 0;
    glm::vec2 dragged{0.0f};
    glm::vec2 scrolled{0.0f};
    // Runs after each event is noted, with its name: a handler that changes the tree.
    std::function<void(Listener&, const std::string&)> after;

private:
    // The entry is written before the hook runs, because it needs the owner's name and the hook
    // may destroy the owner. The journal therefore shows the event that caused a destruction too.
    void Note(const char* what) {
        Journal().push_back(Owner().Name() + "." + what);
        // A copy: the hook may destroy this listener, and itself with it.
        if (auto hook = after) hook(*this, what);
    }
};

// Registers the listener type during static initialisation, so that Box can add it as a component.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) { registry.Add<Listener, EventHandler>(); });

class UiEventTest : public EngineTest {
protected:
    // Input is static state, so it is cleared before each test. With the screen at 800 x 600,
    // canvas coordinates and screen pixels agree, which the positions in these tests rely on.
    UiEventTest() : input(*engine) {
        Input::Reset();
        Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = MakeCanvas("Canvas", 0);
    }
    // Cleared again at the end, so that a button still held does not reach a later test.
    ~UiEventTest() override { Input::Reset(); }

    // The ray caster is what makes the canvas's graphics hittable; the order decides which of two
    // canvases is in front.
    Ref<SceneObject> MakeCanvas(const std::string& name, int order) {
        Ref<SceneObject> object = SceneObject::Create(name);
        object->AddComponent<Canvas>()->sortingOrder = order;
        object->AddComponent<GraphicRaycaster>();
        return object;
    }
    // A coloured rectangle with its lower-left corner at `at` (screen pixels on an 800 x 600 canvas).
    Ref<SceneObject> Box(Ref<SceneObject> parent, const std::string& name, glm::vec2 at, glm::vec2 size, bool listens = true) {
        Ref<SceneObject> object = PlaceRect(parent, name, at, size);
        object->AddComponent<ColorRect>();
        // Without a listener the rectangle is still a graphic that can be hit, but it hears
        // nothing itself.
        if (listens) object->AddComponent<Listener>();
        return object;
    }
    // Takes the journal, which empties it, and drops the enter and exit entries: these depend on
    // where the pointer was before, which most tests do not care about.
    std::vector<std::string> Events() {
        std::vector<std::string> events = TakeJournal();
        std::erase_if(events, [](const std::string& e) { return e.ends_with(".enter") || e.ends_with(".exit"); });
        return events;
    }

    InputDriver input;
    Ref<SceneObject> canvas;
};

TEST_F(UiEventTest, AClickAtAButtonsPositionPressesIt) {
    // Covers x 100 to 300 and y 100 to 150, so its centre is (200, 125) and (50, 50) lies outside
    // it.
    Ref<SceneObject> button = Box(canvas, "Button", {100, 100}, {200, 50});
    engine->Step();
    input.ClickOn(*button);
    EXPECT_THAT(TakeJournal(), ElementsAre("Button.enter", "Button.down", "Button.up", "Button.click"));
    EXPECT_EQ(button->GetComponent<Listener>()->clickCount, 1);

    input.ClickAt({50, 50});  // beside it: it hears the pointer leave, nothing else
    EXPECT_THAT(TakeJournal(), ElementsAre("Button.exit"));

    // A release elsewhere is no click.
    Input::SetMousePosition(InputDriver::ScreenCentre(*button));
    Input::SetMouseButton(0, true);
    input.Frame();
    // The move and the release arrive in the same frame. The pressed object still hears the
    // release, but the pointer is no longer over it, so no click follows.
    Input::SetMousePosition({700, 500});
    Input::SetMouseButton(0, false);
    input.Frame();
    EXPECT_THAT(Events(), ElementsAre("Button.down", "Button.up"));
}

TEST_F(UiEventTest, ADoubleClickCountsTwoAndAnAncestorTakesWhatTheHitObjectDoesNot) {
    Ref<SceneObject> card = Box(canvas, "Card", {100, 100}, {300, 300});
    // Covers 110 to 210 on both axes, so (150, 150) hits the picture first and the event has to
    // climb to Card.
    Box(card, "Picture", {10, 10}, {100, 100}, false);  // a graphic without a handler of its own
    engine->Step();
    input.DoubleClickAt({150, 150});
    EXPECT_THAT(Events(), ElementsAre("Card.down", "Card.up", "Card.click", "Card.down", "Card.up", "Card.click"));
    // Both clicks are journalled alike; the count of the last one tells a double click from two
    // single ones.
    EXPECT_EQ(card->GetComponent<Listener>()->clickCount, 2);
    engine->StepFrames(30);  // half a second later: a new first click
    input.ClickAt({150, 150});
    EXPECT_EQ(card->GetComponent<Listener>()->clickCount, 1);
}

// Window spans 100 to 300 on both axes. Overflow starts at 100 + 150 = 250 and runs to x 450, so
// (280, 150) is inside both, while (400, 150) is inside Overflow but cut off by the mask.
TEST_F(UiEventTest, MaskedOutOrGroupBlockedPartsLetTheClickThrough) {
    Box(canvas, "Back", {0, 0}, {800, 600});
    Ref<SceneObject> window = Box(canvas, "Window", {100, 100}, {200, 200}, false);
    window->AddComponent<RectMask>();
    Box(window, "Overflow", {150, 0}, {200, 100});  // sticks out of the window on the right
    engine->Step();

    input.ClickAt({280, 150});  // inside the window: the overflowing child
    EXPECT_THAT(Events(), ElementsAre("Overflow.down", "Overflow.up", "Overflow.click"));
    input.ClickAt({400, 150});  // the child's masked-out part: what is below
    EXPECT_THAT(Events(), ElementsAre("Back.down", "Back.up", "Back.click"));

    // The group covers the window and its child, so both stop blocking and the click reaches Back.
    window->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    input.ClickAt({280, 150});
    EXPECT_THAT(Events(), ElementsAre("Back.down", "Back.up", "Back.click"));
    window->GetComponent<CanvasGroup>()->blocksRaycasts = true;
    // Now the window's graphic is in front and has no listener. Back is its sibling, not an
    // ancestor, so the event does not climb to it.
    window->FindChild("Overflow")->GetComponent<ColorRect>()->SetRaycastTarget(false);
    input.ClickAt({280, 150});
    EXPECT_THAT(Events(), ::testing::IsEmpty()) << "the window's own graphic is hit, and it takes nothing";
    window->GetComponent<ColorRect>()->SetRaycastTarget(false);
    input.ClickAt({280, 150});
    EXPECT_THAT(Events(), ElementsAre("Back.down", "Back.up", "Back.click")) << "neither is a ray-cast target";
}

TEST_F(UiEventTest, AHigherSortingOrderIsInFront) {
    Box(canvas, "Low", {0, 0}, {400, 400});
    Ref<SceneObject> top = MakeCanvas("Top", 5);
    Box(top, "High", {0, 0}, {400, 400});
    engine->Step();
    input.ClickAt({100, 100});
    EXPECT_THAT(Events(), ElementsAre("High.down", "High.up", "High.click"));
    // Low's canvas has order 0, so -1 puts this one behind it. The order is changed on the live
    // canvas and must count at the next click.
    top->GetComponent<Canvas>()->sortingOrder = -1;
    input.ClickAt({100, 100});
    EXPECT_THAT(Events(), ElementsAre("Low.down", "Low.up", "Low.click"));
}

// The ray casters keep a flat list of their canvas's graphics; every change of the scene between
// two casts, even within one frame, must show in the next cast.
TEST_F(UiEventTest, ACastSeesEveryChangeMadeSinceTheLastOne) {
    struct Case {
        const char* change;
        // Changes the scene; a case uses whichever of the two objects it needs.
        std::function<void(Ref<SceneObject> front, Ref<SceneObject> window)> apply;
        glm::vec2 at;
        const char* hit;  // the front object hit at `at` after the change
    };
    using Objects = Ref<SceneObject>;
    // Front starts as the square from 100 to 200 on both axes. Moved to (500, 0) it covers x 500
    // to 600 and y 0 to 100, so (550, 50) hits it and (150, 150) falls through to Back. The mask
    // first ends at x 400; widened to 700 it reaches past 650, where "Inside" (x 300 to 900) then
    // shows.
    const std::vector<Case> cases = {
        {"rectangle moved away", [](Objects front, Objects) { front->GetComponent<RectTransform>()->SetAnchoredPosition({500, 0}); },
         {150, 150}, "Back"},
        {"rectangle moved under the point",
         [](Objects front, Objects) { front->GetComponent<RectTransform>()->SetAnchoredPosition({500, 0}); }, {550, 50}, "Front"},
        // The canvas is centred on the screen: local (200, 100) is the screen point (600, 400).
        {"transform moved", [](Objects front, Objects) { front->GetTransform().SetLocalPosition({200, 100, 0}); }, {650, 450},
         "Front"},
        {"rectangle resized", [](Objects front, Objects) { front->GetComponent<RectTransform>()->SetSizeDelta({20, 20}); },
         {150, 150}, "Back"},
        {"object deactivated", [](Objects front, Objects) { front->SetActive(false); }, {150, 150}, "Back"},
        {"graphic disabled", [](Objects front, Objects) { front->GetComponent<ColorRect>()->SetEnabled(false); }, {150, 150},
         "Back"},
        {"object destroyed", [this](Objects front, Objects) { engine->DestroyImmediate(*front); }, {150, 150}, "Back"},
        {"moved under a mask", [](Objects front, Objects window) { front->SetParent(window, false); }, {150, 150}, "Back"},
        {"mask widened", [](Objects, Objects window) { window->GetComponent<RectTransform>()->SetSizeDelta({700, 300}); },
         {650, 150}, "Inside"},
        {"graphic added on top", [this](Objects, Objects) { Box(canvas, "Cover", {0, 0}, {800, 600}, false); }, {150, 150},
         "Cover"},
        {"no ray-cast target any more", [](Objects front, Objects) { front->GetComponent<ColorRect>()->SetRaycastTarget(false); },
         {150, 150}, "Back"},
        // What templates and scripts write goes through the registered field.
        {"ray-cast target written as a field",
         [](Objects front, Objects) {
             // Writes through the registered field instead of the setter; the cached list must
             // notice this route as well.
             Ref<ColorRect> graphic = front->GetComponent<ColorRect>();
             ASSERT_TRUE(TypeOf<ColorRect>().FindField("raycastTarget")->set(*graphic, FieldValue(false)));
         },
         {150, 150}, "Back"},
        {"padding grown past the point",
         [](Objects front, Objects) { front->GetComponent<ColorRect>()->SetRaycastPadding({0, 0, 30, 0}); }, {220, 150},
         "Front"},
        {"padding written as a field",
         [](Objects front, Objects) {
             // The third component widens the right edge: Front ends at 200, and with 30 more it
             // reaches 230, so 220 becomes a hit.
             Ref<ColorRect> graphic = front->GetComponent<ColorRect>();
             ASSERT_TRUE(TypeOf<ColorRect>().FindField("raycastPadding")->set(*graphic, FieldValue(glm::vec4(0, 0, 30, 0))));
         },
         {220, 150}, "Front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from an empty canvas, so the change made by the one before cannot
        // affect it.
        for (const Ref<SceneObject>& child : canvas->Children()) engine->DestroyImmediate(*child);
        // Later siblings lie in front, so Back goes first and Front last.
        Box(canvas, "Back", {0, 0}, {800, 600}, false);
        Ref<SceneObject> window = Box(canvas, "Window", {300, 0}, {100, 100}, false);  // masks, holds "Inside"
        window->AddComponent<RectMask>();
        // With its own graphic out of the way, the window takes part through its mask alone.
        window->GetComponent<ColorRect>()->SetRaycastTarget(false);
        Box(window, "Inside", {0, 0}, {600, 300}, false);
        Ref<SceneObject> front = Box(canvas, "Front", {100, 100}, {100, 100}, false);
        engine->Step();
        EventSystem& events = *EventSystem::Current();
        ASSERT_EQ(events.RaycastAll({150, 150}).front().gameObject->Name(), "Front");  // builds the list
        c.apply(front, window);
        // No step comes between the change and this cast, so the list cannot count on a new frame
        // to be refreshed.
        const std::vector<RaycastResult> hits = events.RaycastAll(c.at);
        // Stops here on an empty result, since front() on an empty vector is undefined.
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.front().gameObject->Name(), c.hit);
    }
}

TEST_F(UiEventTest, AChangeInAnotherHierarchyLeavesTheCanvasHitListAsItWas) {
    Box(canvas, "Back", {0, 0}, {800, 600}, false);
    Ref<SceneObject> elsewhere = SceneObject::Create("Elsewhere");
    engine->Step();
    EventSystem& events = *EventSystem::Current();
    const GraphicRaycaster& raycaster = *canvas->GetComponent<GraphicRaycaster>();
    // Builds the list, so that the counter read next is the value to compare with.
    events.RaycastAll({150, 150});
    const std::uint64_t builds = raycaster.HitListBuilds();
    // Moving, creating and deactivating objects in another tree must all leave the canvas's list
    // valid.
    elsewhere->GetTransform().SetLocalPosition({5, 5, 5});
    SceneObject::Create("Made", elsewhere)->SetActive(false);
    events.RaycastAll({150, 150});
    EXPECT_EQ(raycaster.HitListBuilds(), builds) << "nothing under the canvas changed";
    canvas->FindChild("Back")->GetComponent<ColorRect>()->SetRaycastPadding({1, 1, 1, 1});
    events.RaycastAll({150, 150});
    // Exactly one rebuild, for the one change under the canvas.
    EXPECT_EQ(raycaster.HitListBuilds(), builds + 1);
}

// Entering and leaving go through the hit object and its ancestors. Inner's handler destroys
// Panel, and Inner with it, in the middle of that walk, which must then stop without touching the
// destroyed objects.
TEST_F(UiEventTest, AnExitHandlerThatDestroysAnAncestorEndsTheWalkCleanly) {
    struct Case {
        const char* handler;
        const char* event;   // the event whose handler destroys the panel
        glm::vec2 from, to;  // the pointer leaves the child (from) for elsewhere, or comes in
    };
    const Case cases[] = {
        {"exit", "exit", {50, 50}, {550, 550}},
        {"enter", "enter", {550, 550}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        for (const Ref<SceneObject>& child : canvas->Children()) engine->DestroyImmediate(*child);
        Ref<SceneObject> panel = Box(canvas, "Panel", {0, 0}, {300, 300});
        Ref<SceneObject> inner = Box(panel, "Inner", {0, 0}, {100, 100});
        Box(canvas, "Away", {500, 500}, {100, 100});
        engine->Step();
        // Puts the pointer at its starting place before the hook is set, so that the events of
        // this first click cannot trigger it.
        input.ClickAt(c.from);
        TakeJournal();
        inner->GetComponent<Listener>()->after = [this, panel, event = std::string(c.event)](Listener&,
                                                                                          const std::string& what) {
            // The handle turns null once the panel is gone, so a repeated event does not destroy
            // it twice.
            if (what == event && panel) engine->DestroyImmediate(*panel.Get());
        };
        Log::StartCapture();
        input.ClickAt(c.to);
        // A further click on Away shows that the event system still works after the interrupted
        // walk, without logging anything.
        input.ClickAt({550, 550});
        const std::vector<LogEntry> logged = Log::StopCapture();
        // The message is evaluated only if the check fails, that is when there is an entry, so
        // front() has something to return.
        EXPECT_TRUE(logged.empty()) << logged.front().message;
        EXPECT_FALSE(panel) << "the handler ran";
    }
}

TEST_F(UiEventTest, ADragPastTheThresholdBeginsDragsAndDrops) {
    // Covers x 400 to 600 and y 100 to 300, so the drag's end at (500, 150) lies inside it.
    Ref<SceneObject> target = Box(canvas, "Target", {400, 100}, {200, 200});
    target->GetComponent<Listener>()->Take(kDrop);
    Ref<SceneObject> handle = Box(canvas, "Handle", {100, 100}, {100, 100});
    // Includes the drag bits that the constructor leaves out; without them the handle would hear
    // no drag events.
    handle->GetComponent<Listener>()->Take(Listener::kAll);
    engine->Step();
    input.DragAlong({{150, 150}, {500, 150}}, 10);
    std::vector<std::string> events = Events();
    // Guards the iterator arithmetic below, which takes the first four and the last three entries.
    ASSERT_GE(events.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 4),
                ElementsAre("Handle.down", "Handle.init-drag", "Handle.begin-drag", "Handle.drag"));
    // The order at the release matters: the handle hears the button go up, the target gets the
    // drop, and the drag ends last.
    EXPECT_THAT(std::vector<std::string>(events.end() - 3, events.end()), ElementsAre("Handle.up", "Target.drop", "Handle.end-drag"));
    EXPECT_EQ(std::count(events.begin(), events.end(), "Handle.click"), 0) << "a drag is no click";
    // The deltas must add up to the whole way, 500 - 150 = 350, so no movement is lost where the
    // drag begins.
    EXPECT_NEAR(handle->GetComponent<Listener>()->dragged.x, 350, 1e-3);

    // Under the threshold no drag begins, and the press stays a click.
    input.DragAlong({{150, 150}, {155, 152}}, 3);
    EXPECT_THAT(Events(), ElementsAre("Handle.down", "Handle.init-drag", "Handle.up", "Handle.click"));
}

TEST_F(UiEventTest, ALongPressHoldsTheButtonForItsTime) {
    Box(canvas, "Button", {100, 100}, {100, 100});
    engine->Step();
    const double start = engine->RealTimeSinceStartup();
    // However long the button is held, a release over the same object still counts as a click.
    input.LongPress({150, 150}, 1.5);
    EXPECT_GE(engine->RealTimeSinceStartup() - start, 1.5);
    EXPECT_THAT(Events(), ElementsAre("Button.down", "Button.up", "Button.click"));
}

TEST_F(UiEventTest, TheSelectionTakesKeysAndAPressElsewhereDeselects) {
    Ref<SceneObject> field = Box(canvas, "Field", {100, 100}, {100, 100});
    Box(canvas, "Elsewhere", {400, 400}, {100, 100});
    engine->Step();
    Ref<EventSystem> events = EventSystem::Current();
    // Selecting notifies the object directly, which is why "select" heads the list before a key is
    // pressed.
    events->SetSelectedGameObject(field);
    // Keys go to the selected object wherever the pointer is: Return submits, the down arrow moves
    // and Escape cancels.
    input.PressKey(KeyCode::Return);
    input.PressKey(KeyCode::DownArrow);
    input.PressKey(KeyCode::Escape);
    EXPECT_THAT(Events(), ElementsAre("Field.select", "Field.submit", "Field.move-down", "Field.cancel"));
    input.ClickAt({450, 450});
    // The old selection is dropped before the pressed object hears anything, so this entry comes
    // first.
    EXPECT_EQ(Events().front(), "Field.deselect");
    EXPECT_EQ(events->CurrentSelectedGameObject(), nullptr);
}

TEST_F(UiEventTest, ScrollGoesToWhatIsUnderTheMouse) {
    Ref<SceneObject> list = Box(canvas, "List", {0, 0}, {300, 300});
    engine->Step();
    // No button is involved; the object below the given point receives the delta unchanged.
    input.Scroll({100, 100}, {0, -3});
    EXPECT_THAT(Events(), ElementsAre("List.scroll"));
    EXPECT_EQ(list->GetComponent<Listener>()->scrolled, glm::vec2(0, -3));
}

TEST_F(UiEventTest, AHandlerThatDestroysItsObjectEndsThePressCleanly) {
    Ref<SceneObject> button = Box(canvas, "Button", {100, 100}, {100, 100});
    engine->Step();
    Input::SetMousePosition({150, 150});
    Input::SetMouseButton(0, true);
    input.Frame();
    // The object goes while the button is held. The release and the click after it find nothing to
    // notify, so the press leaves a single entry.
    engine->DestroyImmediate(button);
    Input::SetMouseButton(0, false);
    input.Frame();
    input.ClickAt({150, 150});
    EXPECT_THAT(Events(), ElementsAre("Button.down"));
}

// The press ends with the handler that destroyed its object; the next click reaches what is left.
TEST_F(UiEventTest, AHandlerThatDestroysItsObjectAtOnceIsHeardNoMore) {
    struct Case {
        std::string event;
        std::vector<std::string> heard;
    };
    for (const Case& c : {Case{"down", {"Box.down"}}, Case{"up", {"Box.down", "Box.up"}}}) {
        SCOPED_TRACE(c.event);
        Ref<SceneObject> box = Box(canvas, "Box", {100, 100}, {100, 100});
        // The event name is copied into the hook, which the listener keeps. When the event comes,
        // the listener destroys its own object from inside the handler.
        box->GetComponent<Listener>()->after = [event = c.event](Listener& self, const std::string& what) {
            if (what == event) self.Owner().GetEngine().DestroyImmediate(self.Owner());
        };
        engine->Step();
        input.ClickAt({150, 150});
        EXPECT_FALSE(box);
        // Destroyed on "down", the box hears no "up"; destroyed on "up", it hears no "click".
        EXPECT_EQ(Events(), c.heard);
        // Takes the same place as the box, so a leftover press state would show up in its events.
        Ref<SceneObject> other = Box(canvas, "Other", {100, 100}, {100, 100});
        engine->Step();
        input.ClickAt({150, 150});
        EXPECT_THAT(Events(), ElementsAre("Other.down", "Other.up", "Other.click"));
        engine->DestroyImmediate(other);
    }
}

// Disabling happens inside the click handler, while the event system is still working through the
// release.
TEST_F(UiEventTest, AClickThatTurnsTheEventSystemOffEndsThePressThere) {
    Ref<EventSystem> system = EventSystem::Current();
    Ref<SceneObject> box = Box(canvas, "Box", {100, 100}, {100, 100});
    box->GetComponent<Listener>()->after = [system](Listener&, const std::string& what) {
        if (what == "click") system->SetEnabled(false);
    };
    engine->Step();
    input.ClickAt({150, 150});
    EXPECT_FALSE(system->Enabled());
    EXPECT_EQ(system->PointerData(-1), nullptr) << "it let go of the mouse";
    // Turning the system off also sends the exit for the object under the pointer, so enter and
    // exit stay paired.
    EXPECT_THAT(TakeJournal(), ElementsAre("Box.enter", "Box.down", "Box.up", "Box.click", "Box.exit"));
    input.ClickAt({150, 150});
    EXPECT_THAT(TakeJournal(), ElementsAre()) << "while off it sends nothing";

    // Without this the next click would turn the system off again.
    box->GetComponent<Listener>()->after = {};
    system->SetEnabled(true);
    input.ClickAt({150, 150});
    EXPECT_THAT(Events(), ElementsAre("Box.down", "Box.up", "Box.click"));
}

TEST_F(UiEventTest, AClickThatDestroysTheEventSystemEndsThePressThere) {
    Ref<EventSystem> system = EventSystem::Current();
    Ref<SceneObject> box = Box(canvas, "Box", {100, 100}, {100, 100});
    box->GetComponent<Listener>()->after = [system](Listener& self, const std::string& what) {
        // Removes the event system's own object while it is delivering the click, so it must not
        // use its state after the handler returns.
        if (what == "click") self.Owner().GetEngine().DestroyImmediate(system->Owner());
    };
    engine->Step();
    input.ClickAt({150, 150});
    EXPECT_FALSE(system);
    // The same sequence as when it is turned off: the box still hears the pointer leave.
    EXPECT_THAT(TakeJournal(), ElementsAre("Box.enter", "Box.down", "Box.up", "Box.click", "Box.exit"));

    // The hook refers to the destroyed system, so it has to go before the box is clicked again.
    box->GetComponent<Listener>()->after = {};
    // A new event system starts without the old one's press, and the box, which outlived the
    // change, gets a full click from it.
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    input.ClickAt({150, 150});
    EXPECT_THAT(Events(), ElementsAre("Box.down", "Box.up", "Box.click"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
