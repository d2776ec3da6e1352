// Centring lists and their spring, the scroll relay, the progress bar, slots and tabs.

#include <cmath>

#include <gmock/gmock.h>

#include "WidgetFixture.h"
#include "engine/ui/EventRelay.h"
#include "engine/ui/Images.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/UICenterOnChild.h"
#include "ui/lists/UISlider.h"
#include "ui/lists/UISlots.h"
#include "ui/lists/UISpringPanel.h"
#include "ui/lists/UIWarpContent.h"
#include "ui/tabs/Tab.h"

namespace Vela::Engine::Testing {
namespace {

using namespace Assets::Code::Scripts::UIComponent;
using Quick::UI::Page;
using Quick::UI::Tab;
using Quick::UI::TabGroup;

// Each millisecond takes strength × 0.001 of the way still left, so strength 10 over 0.016 s
// leaves 0.99^16 ≈ 0.851 and gives about 0.149. A dt above one second counts as one second. A dt
// that is negative, NaN or infinite gives 0, while an infinite strength with a usable dt gives the
// whole way.
TEST(SpringLerpTest, OneStepPerMillisecondHeldToTheWay) {
    const struct {
        float strength, dt, expected;
    } cases[] = {
        {10, 0.016f, 1 - std::pow(0.99f, 16.0f)},
        {10, 5, UISpringPanel::SpringLerp(10, 1)},
        {10, 0, 0},
        {10, -0.5f, 0},
        {10, NAN, 0},
        {10, INFINITY, 0},
        {1500, 0.002f, 1},  // a step past the way would overshoot
        {5000, 0.1f, 1},    // and diverge
        {-20, 0.1f, 0},
        {NAN, 0.1f, 0},
        {INFINITY, 0.1f, 1},
    };
    // The tolerance has to stay this small: strength 10 gives about 0.99996 at the one-second cap,
    // and a looser check could not tell that from the 1 an uncapped 5 s would reach.
    for (const auto& c : cases)
        EXPECT_NEAR(UISpringPanel::SpringLerp(c.strength, c.dt), c.expected, 1e-5f)
            << c.strength << ", " << c.dt;
}

class ListTest : public WidgetTest {
protected:
    // A scroll view 300 × 100 at (250, 250) whose content holds five 100 × 100 items in a row (or a
    // column), the middle one at the view's centre.
    Ref<UICenterOnChild> CentringList(bool horizontal) {
        // The corner plus half the size, (250 + 150, 250 + 50), puts the view's centre at (400,
        // 300), where the drag test presses.
        Ref<SceneObject> view = PlaceRect(canvas, "View", {250, 250}, {300, 100});
        view->AddComponent<ColorRect>();
        scroll = view->AddComponent<ScrollRect>();
        // Without inertia or limits the scroll view neither coasts nor pulls the content back, so
        // the spring decides where it rests. With child 4 centred the row ends 50 units right of
        // the centre while the view reaches 150, a place a clamped view would not allow.
        scroll->inertia = false;
        scroll->movementType = MovementType::Unrestricted;
        Ref<SceneObject> content = SceneObject::Create("Content", view);
        Ref<RectTransform> rect = content->AddComponent<RectTransform>();
        rect->SetSizeDelta(horizontal ? glm::vec2(500, 100) : glm::vec2(300, 500));
        if (horizontal)
            content->AddComponent<HorizontalLayoutGroup>();
        else
            content->AddComponent<VerticalLayoutGroup>();
        for (int i = 0; i < 5; ++i) {
            Ref<SceneObject> item = PlaceRect(content, "Item" + std::to_string(i), {0, 0}, {100, 100});
            item->AddComponent<ColorRect>();
            item->AddComponent<LayoutElement>()->preferredWidth = 100;
            item->GetComponent<LayoutElement>()->preferredHeight = 100;
        }
        scroll->content = rect;
        scroll->horizontal = horizontal;
        scroll->vertical = !horizontal;
        // Added last, when the content, the axis and the children are in place. The step then lets
        // it find its scroll view and bind the drag relay before a test looks at them.
        Ref<UICenterOnChild> centre = content->AddComponent<UICenterOnChild>();
        engine->Step();
        return centre;
    }
    // The last column of a local-to-world matrix is the object's origin in world space.
    static glm::vec3 World(const SceneObject& object) {
        return glm::vec3(object.GetTransform().LocalToWorldMatrix()[3]);
    }
    // The view of the latest CentringList call; destroying its owner takes the content and the
    // items along.
    Ref<ScrollRect> scroll;
};

// The velocity picks the side. Content moving left (-50, 0) brings up the child after the nearest,
// and so does a column moving up (0, 50), as its children run downwards. Too slow a move, or no
// neighbour on that side, leaves the nearest child as the target.
TEST_F(ListTest, AFlickCentresTheNeighbourInItsDirection) {
    const struct {
        bool horizontal;
        int nearest;
        glm::vec2 velocity;
        int centred;
    } cases[] = {
        {true, 2, {-50, 0}, 3}, {true, 2, {50, 0}, 1},  {true, 2, {2, 0}, 2},  // 4: no flick
        {true, 4, {-50, 0}, 4},                                                // no next: the nearest
        {true, 0, {50, 0}, 0},  {false, 2, {0, 50}, 3}, {false, 2, {0, -50}, 1},
    };
    for (const auto& c : cases) {
        Ref<UICenterOnChild> centre = CentringList(c.horizontal);
        ASSERT_EQ(centre->mScrollRect, scroll);
        SceneObject& content = centre->Owner();
        // Move the content so that child `nearest` is at the view's centre.
        const glm::vec3 shift = World(scroll->Owner()) - World(*content.Child(std::size_t(c.nearest)));
        Ref<RectTransform> rect = content.GetComponent<RectTransform>();
        // The world distance is added as an anchored one, which holds while nothing above the
        // content is scaled or turned.
        rect->SetAnchoredPosition(rect->anchoredPosition + glm::vec2(shift));
        engine->Step();
        // Set after the step and followed by Recenter with no frame in between, so the scroll view
        // cannot replace the velocity first.
        scroll->SetVelocity(c.velocity);
        centre->Recenter();
        EXPECT_EQ(centre->target, content.Child(std::size_t(c.centred)))
            << "nearest " << c.nearest << ", velocity " << c.velocity.x << ", " << c.velocity.y;
        int finished = 0;
        // Hung on after Recenter, because UISpringPanel::Begin clears the callback it finds.
        centre->spring->onFinished = [&] { ++finished; };
        engine->StepFrames(120);
        EXPECT_NEAR(glm::distance(World(*content.Child(std::size_t(c.centred))), World(scroll->Owner())), 0,
                    0.01f);
        // Once over 120 frames, also where the wanted child already stands at the centre and the
        // spring has no way to go.
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(centre->spring->Enabled()) << "it disables itself on arrival";
        engine->DestroyImmediate(scroll->Owner());
    }
}

TEST_F(ListTest, ADragEndRecentresAndADragStartStopsTheSpring) {
    Ref<UICenterOnChild> centre = CentringList(true);
    Ref<EventRelay> relay = scroll->Owner().GetComponent<EventRelay>();
    ASSERT_TRUE(relay);
    ASSERT_EQ(relay->Entries().size(), 2u);
    EXPECT_EQ(relay->Entries()[0].eventId, RelayedEvent::EndDrag);
    centre->BindEventTrigger();
    EXPECT_EQ(relay->Entries().size(), 2u) << "binding again joins the entries there are";
    EXPECT_EQ(relay->Entries()[0].callback.ListenerCount(), 2u);

    // Presses on the view's centre and pulls 70 units left. Which child wins is the flick test's
    // concern; here it is enough that the release sets a target and starts a spring.
    input.DragAlong({{400, 300}, {330, 300}}, 6);
    ASSERT_TRUE(centre->spring);
    EXPECT_TRUE(centre->target) << "the end of the drag recentred";
    EXPECT_TRUE(centre->spring->Enabled());
    // Press and move come in separate frames, so the press is handled before the jump of 100 units
    // turns it into a drag. The spring must still be running at this point, as just checked, or
    // finding it off later would prove nothing.
    Input::SetTouch({0, {400, 300}, TouchPhase::Began});
    input.Frame();
    Input::SetTouch({0, {300, 300}, TouchPhase::Moved});
    input.Frame();
    EXPECT_FALSE(centre->spring->Enabled()) << "a new drag takes over";
    // Lifts the finger, so that the touch does not stay down after the test.
    Input::SetTouch({0, {300, 300}, TouchPhase::Ended});
    input.Frame();
}

TEST_F(ListTest, ASpringAtItsTargetReportsAtOnceAndMovesNothing) {
    Ref<SceneObject> object = PlaceRect(canvas, "Panel", {10, 20}, {10, 10});
    engine->Step();
    // Read after a step, so that the target is the very position the spring starts from.
    const glm::vec3 at = object->GetTransform().LocalPosition();
    Ref<UISpringPanel> spring = UISpringPanel::Begin(object, at, 10);
    int finished = 0;
    spring->onFinished = [&] { ++finished; };
    engine->Step();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(object->GetTransform().LocalPosition(), at);
    // Arrival has switched the spring off, so this Begin has to find the same component, aim it
    // anew and switch it on. A callback kept from the first use would tell the old caller of an
    // arrival that is not its own.
    EXPECT_EQ(UISpringPanel::Begin(object, at + glm::vec3(100, 0, 0), 10), spring) << "one spring per object";
    EXPECT_TRUE(spring->Enabled());
    EXPECT_FALSE(spring->onFinished) << "Begin clears the callback";
    EXPECT_FALSE(UISpringPanel::Begin({}, at, 10));
}

TEST_F(ListTest, TheWarpContentHandsOnEveryScrollChange) {
    // Called for the view it leaves in `scroll`; the centring itself plays no part here.
    CentringList(true);
    Ref<UIWarpContent> warp = scroll->Owner().AddComponent<UIWarpContent>();
    warp->scrollRect = scroll;
    std::vector<glm::vec2> heard;
    warp->callBack = [&](float x, float y) { heard.emplace_back(x, y); };
    warp->InitWrapContent();
    warp->InitWrapContent();  // listens once
    // The content is 500 wide and the view 300, so 200 units can scroll and 0.25 means 50 of them.
    // The row starts centred at 0.5, which makes this a real change.
    scroll->SetNormalizedPosition({0.25f, 0});
    engine->Step();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].x, 0.25f, 1e-4f);
    // Destroys the component but not the view, which goes on reporting changes; a listener left
    // behind would add a second entry to `heard`.
    engine->DestroyImmediate(*warp);
    scroll->SetNormalizedPosition({0.75f, 0});
    engine->Step();
    EXPECT_EQ(heard.size(), 1u) << "a destroyed relay is not called";
}

TEST_F(ListTest, TheSliderFillsValueOverMaxHeldToTheBar) {
    // 20 of 10 would be 2 and is held to 1, and -5 of 10 is held to 0. With a maximum of 0 the
    // division would give infinity or NaN, so both such rows expect an empty bar.
    const struct {
        float max, value, fill;
    } cases[] = {{200, 50, 0.25f}, {0, 5, 0},    {0, 0, 0},       {10, 20, 1},
                 {10, -5, 0},      {10, NAN, 0}, {INFINITY, 5, 0}};
    for (const auto& c : cases) {
        Ref<UISlider> slider = PlaceRect(canvas, "Progress", {0, 0}, {100, 10})->AddComponent<UISlider>();
        Ref<Image> bar = PlaceRect(slider->OwnerRef(), "Bar", {0, 0}, {100, 10})->AddComponent<Image>();
        bar->type = ImageType::Filled;
        engine->Step();
        EXPECT_EQ(slider->Bar(), bar) << "the child named Bar";
        slider->SetMaxValue(c.max);
        slider->SetValue(c.value);
        EXPECT_FLOAT_EQ(bar->fillAmount, c.fill) << c.value << " / " << c.max;
        engine->DestroyImmediate(slider->Owner());
    }
    Ref<UISlider> bare = PlaceRect(canvas, "Bare", {0, 0}, {100, 10})->AddComponent<UISlider>();
    engine->Step();
    bare->SetValue(0.5f);
    EXPECT_FALSE(bare->Bar()) << "no bar: nothing to fill";
}

TEST_F(ListTest, SlotsAreFoundByIndexInsideTheList) {
    Ref<UISlots> slots = SceneObject::Create("Slots", canvas)->AddComponent<UISlots>();
    slots->Slots = {SceneObject::Create("A", canvas), SceneObject::Create("B", canvas)};
    // Index 2 equals the list's size and is the first past its end. A null name stands for an
    // empty Ref.
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "A"}, {1, "B"}, {2, nullptr}, {-1, nullptr}, {1 << 30, nullptr}};
    for (const auto& c : cases) {
        Ref<SceneObject> found = slots->GetObject(c.index);
        if (c.name) {
            EXPECT_EQ(found->Name(), c.name);
        } else {
            EXPECT_FALSE(found) << c.index;
        }
    }
}

class TabTest : public ListTest {
protected:
    // Three tabs of a tab group, each with its page.
    void MakeTabs() {
        // The bar takes y 500 to 600 and the pages y 0 to 400, so no page covers a tab and clicks
        // reach it.
        Ref<SceneObject> bar = PlaceRect(canvas, "Tabs", {0, 500}, {800, 100});
        group = bar->AddComponent<TabGroup>();
        for (int i = 0; i < 3; ++i) {
            Ref<Page> page =
                PlaceRect(canvas, "Page" + std::to_string(i), {0, 0}, {800, 400})->AddComponent<Page>();
            page->SetIsOn(i == 0);
            Ref<SceneObject> object =
                PlaceRect(bar, "Tab" + std::to_string(i), {10.0f + 200 * i, 10}, {150, 80});
            object->AddComponent<ColorRect>();
            // A tab registers with its group when enabled. It stays inactive until its page, tag,
            // group and state are set, because on an active object AddComponent would enable it
            // with none of them.
            object->SetActive(false);
            Ref<Tab> tab = object->AddComponent<Tab>();
            tab->m_Page = page;
            tab->m_Tag = "tag" + std::to_string(i);
            tab->group = group;
            tab->isOn = i == 0;
            object->SetActive(true);
            pages.push_back(page);
            tabs.push_back(tab);
        }
        engine->Step();
    }
    // A page is shown or hidden through its object's own active flag, read here in the order of
    // `pages`.
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (const auto& page : pages) shown.push_back(page->Owner().ActiveSelf());
        return shown;
    }
    Ref<TabGroup> group;
    // Runs side by side with `tabs`: pages[i] belongs to tabs[i].
    std::vector<Ref<Page>> pages;
    std::vector<Ref<Tab>> tabs;
};

TEST_F(TabTest, ClickingATabShowsItsPageAndTellsTheListeners) {
    MakeTabs();
    EXPECT_EQ(group->m_Tabs.size(), 3u) << "tabs register when enabled";
    std::vector<std::string> heard;
    tabs[1]->AddTabClickEvent(
        [&](Ref<Tab> tab, PointerEventData&) { heard.push_back("one:" + tab->v_tag()); });
    const auto all = group->AddTabsClickEvent([&](Ref<Tab> tab, PointerEventData&) {
        heard.push_back("all:" + tab->v_tag());
        EXPECT_NE(group->curTab(), tab) << "the group's current tab is set after the listeners";
    });
    input.ClickOn(tabs[1]->Owner());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(group->curTab(), tabs[1]);
    EXPECT_EQ(heard, (std::vector<std::string>{"one:tag1", "all:tag1"}));

    // After this the second click is heard by nobody, as the listener that remains belongs to
    // tabs[1] and tabs[2] is clicked. The page changes all the same, so switching does not depend
    // on listeners.
    group->RemoveTabsClickEvent(all);
    heard.clear();
    input.ClickOn(tabs[2]->Owner());
    EXPECT_EQ(heard, std::vector<std::string>{});
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
}

TEST_F(TabTest, TabsAreTurnedOnByTagAndLeaveTheGroupWhenDisabled) {
    MakeTabs();
    std::vector<Ref<Tab>> called;
    group->TurnTabOn(std::string_view("tag2"), [&](Ref<Tab> tab) { called.push_back(tab); });
    EXPECT_EQ(group->curTab(), tabs[2]);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
    // The callback runs for an unknown tag too, so a caller has to check the Ref it is given.
    group->TurnTabOn(std::string_view("nothing"), [&](Ref<Tab> tab) { called.push_back(tab); });
    EXPECT_EQ(called, (std::vector<Ref<Tab>>{tabs[2], Ref<Tab>{}}))
        << "an unknown tag: the callback gets none";
    group->SetTabTag("renamed", tabs[0]);
    group->TurnTabOnByTag("renamed");
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));

    // Three tabs become two. Unregistering tabs[2] leaves one, and registering it twice brings the
    // count to 2 and not 3. The `true` extends each step to the toggle group, so tabs[2]->group is
    // emptied and then set again.
    tabs[1]->SetEnabled(false);
    EXPECT_EQ(group->m_Tabs.size(), 2u);
    group->UnregisterTab(tabs[2], true);
    EXPECT_FALSE(tabs[2]->group) << "unregistering the toggle too";
    group->RegisterTab(tabs[2], true);
    group->RegisterTab(tabs[2], true);
    EXPECT_EQ(group->m_Tabs.size(), 2u) << "registered once";
    EXPECT_EQ(tabs[2]->group, Ref<ToggleGroup>(group));

    Ref<ToggleGroup> plain = SceneObject::Create("Plain", canvas)->AddComponent<ToggleGroup>();
    Ref<SceneObject> object = PlaceRect(canvas, "Loose", {0, 0}, {10, 10});
    // Inactive while its group is set, so that the tab meets the plain group at the moment it is
    // enabled.
    object->SetActive(false);
    Ref<Tab> loose = object->AddComponent<Tab>();
    loose->group = plain;
    object->SetActive(true);
    EXPECT_FALSE(loose->tabGroup) << "a plain toggle group is not a tab group";
}

}  // namespace
}  // namespace Vela::Engine::Testing
