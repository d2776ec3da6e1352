#pragma once
// What the screen renderer's tests share: an engine with a screen-space canvas, graphics placed by
// their lower-left corner in screen pixels, and shots read in screen points (y up).

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenRenderer.h"

namespace Vela::Engine::Testing {

class ScreenRendererTest : public EngineTest {
protected:
    ScreenRendererTest() : renderer(*engine) {
        Screen::SetSize(64, 48);
        Application::SetDataPath(folder.Path());
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // A graphic of type G with its lower-left corner at `at` in screen pixels (y up).
    template <class G>
    Ref<G> Place(Ref<SceneObject> parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                 Color color) {
        Ref<SceneObject> object = PlaceRect(parent, name, at, size);
        Ref<G> graphic = object->AddComponent<G>();
        graphic->color = color;
        return graphic;
    }
    // The pixel at screen point (x, y up) of the rendered screen.
    Rgba8 At(const Bitmap& shot, int x, int y) const { return shot.At(x, shot.Height() - 1 - y); }
    Bitmap Shot() {
        engine->Step();
        auto shot = renderer.Render();
        EXPECT_TRUE(shot) << shot.Error();
        return shot ? std::move(*shot) : *Bitmap::Create(1, 1);
    }

    Vela::Testing::TempFolder folder;
    ScreenRenderer renderer;
    Ref<SceneObject> canvas;
};

}  // namespace Vela::Engine::Testing
