// One click callback per object, fed by the UI's event system.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestAssembly.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "update/ClickEventListener.h"

namespace Assets::Code::Scripts::Common {
namespace {

using namespace Vela::Engine;

// The member initializer builds the engine before the constructor body runs, so it already exists
// when the body creates the scene objects and steps a frame.
class ClickEventListenerTest : public ::testing::Test {
protected:
    ClickEventListenerTest() {
        Input::Reset();
        Screen::SetSize(400, 300);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        Ref<SceneObject> canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        button = SceneObject::Create("Button", canvas);
        button->AddComponent<RectTransform>()->SetSizeDelta({80, 40});
        button->AddComponent<ColorRect>();
        engine->Step();
    }
    ~ClickEventListenerTest() override {
        // The engine goes first, while the input and screen state it ran with is still set; only
        // then are those globals put back for the next test.
        engine.reset();
        Input::Reset();
        Screen::Reset();
    }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    // Holds a reference to the engine, so it must stay declared after it.
    InputDriver input{*engine};
    Ref<SceneObject> button;
};

TEST_F(ClickEventListenerTest, AClickCallsTheOneCallbackWithTheObject) {
    input.ClickOn(*button);  // no listener, no callback: nothing happens
    Ref<ClickEventListener> listener = ClickEventListener::Get(button);
    ASSERT_TRUE(listener);
    EXPECT_EQ(ClickEventListener::Get(button), listener) << "added once";
    EXPECT_FALSE(ClickEventListener::Get({}));
    // The listener now exists but onClick is still unset, so this click must pass without calling
    // anything.
    input.ClickOn(*button);

    std::vector<std::string> clicks;
    listener->onClick = [&](Ref<SceneObject> clicked, const PointerEventData& data) {
        clicks.push_back(clicked->Name() + "@" + std::to_string(static_cast<int>(data.position.x)));
    };
    input.ClickOn(*button);
    // The 400-wide screen puts the button's centre at x = 200, and exactly one entry shows that
    // the two earlier clicks were not kept for later.
    EXPECT_EQ(clicks, std::vector<std::string>{"Button@200"});
}

}  // namespace
}  // namespace Assets::Code::Scripts::Common
