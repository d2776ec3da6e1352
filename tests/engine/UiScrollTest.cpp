// A scroll view dragged, flung, pulled past its ends and driven by its scrollbar and the wheel.

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Vela::Engine::Testing {
namespace {

class UiScrollTest : public EngineTest {
protected:
    UiScrollTest() : input(*engine) {
        Input::Reset();
        Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        Ref<SceneObject> canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        // A 200 x 200 view at (100, 100) with a list 1000 high, its top at the view's top.
        Ref<SceneObject> view = SceneObject::Create("List", canvas);
        Ref<RectTransform> viewRect = view->AddComponent<RectTransform>();
        viewRect->SetAnchorMin({0, 0});
        viewRect->SetAnchorMax({0, 0});
        viewRect->SetPivot({0, 0});
        viewRect->SetAnchoredPosition({100, 100});
        viewRect->SetSizeDelta({200, 200});
        view->AddComponent<ColorRect>();
        view->AddComponent<RectMask>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = AddContent(view, "Content");
        scroll->horizontal = false;
        engine->Step();
    }
    ~UiScrollTest() override { Input::Reset(); }
    float ContentY() const { return scroll->content->anchoredPosition.y; }
    // A list 1000 high across the view, its top at the view's top.
    static Ref<RectTransform> AddContent(Ref<SceneObject> view, const std::string& name) {
        Ref<RectTransform> content = SceneObject::Create(name, view)->AddComponent<RectTransform>();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        return content;
    }

    InputDriver input;
    Ref<ScrollRect> scroll;
};

TEST_F(UiScrollTest, AFlingKeepsMovingAndSlowsToAStop) {
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1.0f, 1e-4) << "starts at the top";
    input.DragAlong({{200, 150}, {200, 450}}, 10);  // the finger moves up 300 px (past the view: it still drags)
    // The drag starts once the finger moved past the drag threshold, and the release frame already
    // moves on by inertia: about the finger's 300 px.
    const float released = ContentY();
    EXPECT_GT(released, 260);
    EXPECT_LT(released, 320);
    EXPECT_GT(scroll->Velocity().y, 0) << "inertia from the drag";
    input.Frame();
    EXPECT_GT(ContentY(), released) << "keeps moving after the release";
    for (int i = 0; i < 300; ++i) input.Frame();
    EXPECT_EQ(scroll->Velocity().y, 0.0f) << "decelerated to a stop";
    EXPECT_GT(ContentY(), released + 20);
    EXPECT_LE(ContentY(), 800.01f) << "within its end";
    EXPECT_LT(scroll->NormalizedPosition().y, 1.0f);
}

TEST_F(UiScrollTest, PulledPastItsTopItSpringsBackUnlessClamped) {
    input.DragAlong({{200, 250}, {200, 150}}, 10);  // down 100 px: past the top
    const float pulled = ContentY();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -100) << "rubber-banded: less than the finger moved";
    for (int i = 0; i < 60; ++i) input.Frame();
    EXPECT_NEAR(ContentY(), 0, 0.5) << "back at the top within a second";
    EXPECT_EQ(scroll->Velocity().y, 0.0f);

    scroll->movementType = MovementType::Clamped;
    input.DragAlong({{200, 250}, {200, 150}}, 10);
    EXPECT_NEAR(ContentY(), 0, 1e-3) << "stopped at its end";
}

TEST_F(UiScrollTest, TheScrollbarShowsAndMovesTheContentAndTheWheelScrolls) {
    Ref<SceneObject> canvas = scroll->Owner().Parent();
    Ref<SceneObject> barObject = SceneObject::Create("Bar", canvas);
    Ref<RectTransform> barRect = barObject->AddComponent<RectTransform>();
    barRect->SetAnchorMin({0, 0});
    barRect->SetAnchorMax({0, 0});
    barRect->SetPivot({0, 0});
    barRect->SetAnchoredPosition({320, 100});
    barRect->SetSizeDelta({20, 200});
    barObject->AddComponent<ColorRect>();
    Ref<Scrollbar> bar = barObject->AddComponent<Scrollbar>();
    bar->direction = ScrollbarDirection::BottomToTop;
    Ref<RectTransform> handle = SceneObject::Create("Handle", barObject)->AddComponent<RectTransform>();
    bar->handleRect = handle;
    scroll->verticalScrollbar = bar;
    input.Frame();
    EXPECT_NEAR(bar->size, 0.2f, 1e-4) << "a fifth of the list shows";
    EXPECT_NEAR(bar->value, 1.0f, 1e-4);
    EXPECT_NEAR(handle->anchorMin.y, 0.8f, 1e-4);

    input.ClickAt({330, 120});  // near the bar's bottom: the list's end
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0.0f, 1e-3);
    EXPECT_NEAR(ContentY(), 800, 1e-2);

    scroll->scrollSensitivity = 10;
    input.Scroll({200, 200}, {0, 3});  // the wheel up: the content goes down, towards the top
    EXPECT_NEAR(ContentY(), 770, 1e-2);
}

// A listener of the scroll may destroy the content or the whole view; it hears that change only,
// and a new content scrolls as the old one did.
TEST_F(UiScrollTest, AListenerThatDestroysTheContentOrTheViewHearsNoMore) {
    for (const bool wholeView : {false, true}) {
        SCOPED_TRACE(wholeView ? "the view" : "the content");
        Ref<SceneObject> view = scroll->OwnerRef();
        Ref<SceneObject> doomed = wholeView ? view : scroll->content->OwnerRef();
        int heard = 0;
        scroll->onValueChanged.AddListener([&heard, doomed](glm::vec2) {
            ++heard;
            if (doomed) Engine::Instance().DestroyImmediate(doomed);
        });
        input.Scroll({200, 200}, {0, -3});
        input.Frame();
        input.Frame();
        EXPECT_FALSE(doomed);
        EXPECT_EQ(heard, 1);
        if (wholeView) continue;

        scroll->content = AddContent(view, "Content 2");
        input.Frame();
        input.Scroll({200, 200}, {0, -3});
        input.Frame();
        EXPECT_GT(ContentY(), 0) << "the new content scrolled";
        EXPECT_EQ(heard, 2) << "and its move was heard";
        scroll->onValueChanged.RemoveAllListeners();  // `heard` ends with this round
    }
}

}  // namespace
}  // namespace Vela::Engine::Testing
