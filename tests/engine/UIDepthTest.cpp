// Layering of effects and nested canvases relative to the canvas they sit on.

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/UIDepth.h"

namespace Vela::Engine::Testing {
namespace {

// Checks how UIDepth works out sorting orders from the canvas above its object. The fixture puts
// an Effect object under a Window whose canvas has order 100; a test adds renderers and a UIDepth
// there, sets its fields and then steps the engine, which applies them for the first time. Later
// changes are applied by calling SetOrder. The expected order of a renderer is the root's order
// plus UIDepth's Order plus the renderer's own starting order.
class UIDepthTest : public EngineTest {
protected:
    UIDepthTest() {
        root = SceneObject::Create("Window");
        rootCanvas = root->AddComponent<Canvas>();
        rootCanvas->sortingOrder = 100;
        effect = SceneObject::Create("Effect", root);
    }

    // The order must be set before the first step, because UIDepth records it there as the
    // renderer's starting order.
    Ref<Renderer> AddRenderer(const std::string& name, int order, bool active = true) {
        Ref<SceneObject> part = SceneObject::Create(name, effect);
        part->SetActive(active);
        Ref<Renderer> renderer = part->AddComponent<Renderer>();
        renderer->sortingOrder = order;
        return renderer;
    }

    Ref<SceneObject> root;
    Ref<Canvas> rootCanvas;
    Ref<SceneObject> effect;
};

TEST_F(UIDepthTest, RenderersSortAboveTheRootByTheirStartingOrders) {
    Ref<Renderer> glow = AddRenderer("Glow", 0);
    Ref<Renderer> sparks = AddRenderer("Sparks", 3, /*active=*/false);
    Ref<UIDepth> depth = effect->AddComponent<UIDepth>();
    depth->Order = 2;
    engine->Step();
    // 100 + 2 + 0 here, and 100 + 2 + 3 = 105 for the sparks.
    EXPECT_EQ(glow->sortingOrder, 102);
    EXPECT_EQ(sparks->sortingOrder, 105) << "inactive renderers count too";
    EXPECT_EQ(depth->rootOrder, 100);

    // Unchanged root: nothing is applied again, not even a new Order.
    glow->sortingOrder = 7;
    depth->Order = 5;
    depth->SetOrder();
    EXPECT_EQ(glow->sortingOrder, 7);

    rootCanvas->sortingOrder = 200;
    depth->SetOrder();
    // 200 + 5 + 0: the 7 written above plays no part, and the Order of 5 takes effect now that the
    // root has changed. The sparks get 200 + 5 + 3 = 208.
    EXPECT_EQ(glow->sortingOrder, 205) << "from the order recorded at start";
    EXPECT_EQ(sparks->sortingOrder, 208);
}

TEST_F(UIDepthTest, AsItsOwnCanvasItOverridesSortingAboveTheRoot) {
    Ref<UIDepth> depth = effect->AddComponent<UIDepth>();
    depth->IsUI = true;
    depth->IsClickable = true;
    depth->Order = 3;
    engine->Step();
    Ref<Canvas> own = effect->GetComponent<Canvas>();
    ASSERT_TRUE(own);
    EXPECT_EQ(depth->canvas, own);
    EXPECT_TRUE(own->overrideSorting);
    // 100 + 3: the canvas itself is sorted here, not renderers.
    EXPECT_EQ(own->sortingOrder, 103);
    EXPECT_EQ(own->EffectiveSortingOrder(), 103);
    // IsClickable adds one ray caster, so that the nested canvas can be hit.
    EXPECT_EQ(effect->GetComponents<GraphicRaycaster>().size(), 1u);
}

// -1 is also what rootOrder holds when no root was found, so a real root at -1 must not be
// mistaken for "nothing changed".
TEST_F(UIDepthTest, ARootAtMinusOneIsStillApplied) {
    rootCanvas->sortingOrder = -1;
    Ref<Renderer> glow = AddRenderer("Glow", 4);
    effect->AddComponent<UIDepth>()->Order = 3;
    engine->Step();
    EXPECT_EQ(glow->sortingOrder, 6) << "-1 + 3 + 4";
}

TEST_F(UIDepthTest, WithoutACanvasAboveItWarnsAndChangesNothing) {
    LogCapture log;
    Ref<SceneObject> holder = SceneObject::Create("Holder");
    Ref<SceneObject> loose = SceneObject::Create("Loose", holder);
    Ref<Renderer> renderer = loose->AddComponent<Renderer>();
    renderer->sortingOrder = 4;
    Ref<UIDepth> depth = loose->AddComponent<UIDepth>();
    // Set so that the test can tell the parts of UIDepth that need a root from the one that does
    // not.
    depth->RayCast = true;
    engine->Step();
    EXPECT_THAT(log.Messages(LogLevel::Warning),
                ::testing::Contains("Holder/Loose RootCanvas of UIDepth is nil"));
    EXPECT_EQ(renderer->sortingOrder, 4);
    EXPECT_EQ(depth->rootOrder, -1);
    EXPECT_TRUE(loose->GetComponent<GraphicRaycaster>()) << "the ray caster does not depend on the root";
}

}  // namespace
}  // namespace Vela::Engine::Testing
