#pragma once
// A screen of 800 × 600 with an event system and a canvas of scale 1, for the widget tests.

#include <string>

#include "engine/EngineFixture.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/Raycaster.h"

namespace Vela::Engine::Testing {

class WidgetTest : public EngineTest {
protected:
    WidgetTest() : input(*engine) {
        Input::Reset();
        Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
    }
    ~WidgetTest() override { Input::Reset(); }

    // A component W on a coloured rectangle with its lower-left corner at `at`.
    template <class W>
    Ref<W> Widget(const std::string& name, glm::vec2 at, glm::vec2 size, Ref<SceneObject> parent = {}) {
        Ref<SceneObject> object = PlaceRect(parent ? parent : canvas, name, at, size);
        object->AddComponent<ColorRect>();
        return object->AddComponent<W>();
    }

    InputDriver input;
    Ref<SceneObject> canvas;
};

}  // namespace Vela::Engine::Testing
