// Renderers judged against cameras once a frame, and the hooks sent when that changes.

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

#include "SceneFixture.h"
#include "engine/core/Log.h"

namespace Vela::Testing {
namespace {

using Engine::Testing::TakeJournal;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Destroys its object at once when it comes into sight (a hook that reshapes the scene mid-pass).
class VanishWhenSeen : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "VanishWhenSeen";
    // The component destroys its own object while its hook is still running, so the hook does
    // nothing after this call.
    void OnBecameVisible() override { Owner().GetEngine().DestroyImmediate(Owner()); }
};

class ThrowWhenSeen : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "ThrowWhenSeen";
    void OnBecameVisible() override { throw std::runtime_error("hook failed"); }
};

// Initialising this constant hands the callback to AddTestTypes at program start, before a fixture
// is built, so the two components are known when a test adds them.
const bool kTypes = AddTestTypes([](Engine::TypeRegistry& registry) {
    registry.Add<VanishWhenSeen, Engine::Component>();
    registry.Add<ThrowWhenSeen, Engine::Component>();
});

class VisibilityTest : public SceneFixture {};

// One row of the sight table. The setUp function receives the new camera and target and adjusts
// them before the frame that judges them.
struct SightCase {
    const char* what;
    glm::vec3 position;
    std::function<void(Camera&, SceneObject& renderer)> setUp;
    bool seen;
};

TEST_F(VisibilityTest, ARendererIsSeenOnlyInsideAnEnabledCamerasViewAndMask) {
    // The fixture's own camera would see targets in front of the origin even in the cases where
    // the tested camera is disabled or turned away.
    engine->DestroyImmediate(cameraObject);
    auto none = [](Camera&, SceneObject&) {};
    // At a depth of 10, an offset of 7 upwards is out of view while 9 sideways is in it, because
    // the view is wider than it is high. In the orthographic cases depth does not matter: 4
    // sideways is seen at a depth of 1, and 6 upwards is not seen at a depth of 50.
    const SightCase cases[] = {
        {"in front", {0, 0, 10}, none, true},
        {"behind the camera", {0, 0, -10}, none, false},
        {"beside the view", {50, 0, 10}, none, false},
        {"above the view (the vertical field of view)", {0, 7, 10}, none, false},
        {"within the width of a wide screen", {9, 0, 10}, none, true},
        {"beyond the far plane", {0, 0, 200}, [](Camera& c, SceneObject&) { c.farClipPlane = 100; }, false},
        {"nearer than the near plane",
         {0, 0, 1},
         [](Camera& c, SceneObject&) { c.nearClipPlane = 5; },
         false},
        {"a box across the near plane",
         {0, 0, 0},
         [](Camera&, SceneObject& r) {
             // The box is centred on the camera but large enough to reach past the near plane, so
             // the test must look at the whole box and not at its centre.
             r.GetComponent<Engine::Renderer>()->boundsSize = {10, 10, 10};
         },
         true},
        {"bounds placed in front of an object behind",
         {0, 0, -10},
         [](Camera&, SceneObject& r) {
             // The centre is relative to the object: -10 + 20 puts the box at z = 10, in view,
             // though the object itself is behind the camera.
             r.GetComponent<Engine::Renderer>()->boundsCenter = {0, 0, 20};
         },
         true},
        {"a layer outside the culling mask",
         {0, 0, 10},
         [](Camera& c, SceneObject& r) {
             // Layer 5 corresponds to bit 5 of the mask. This mask has all bits but that one set;
             // the next case sets that bit alone.
             r.SetLayer(5);
             c.cullingMask = ~(1 << 5);
         },
         false},
        {"a layer inside the culling mask",
         {0, 0, 10},
         [](Camera& c, SceneObject& r) {
             r.SetLayer(5);
             c.cullingMask = 1 << 5;
         },
         true},
        {"a disabled camera", {0, 0, 10}, [](Camera& c, SceneObject&) { c.SetEnabled(false); }, false},
        {"a camera on an inactive object",
         {0, 0, 10},
         [](Camera& c, SceneObject&) { c.Owner().SetActive(false); },
         false},
        {"a viewport without area", {0, 0, 10}, [](Camera& c, SceneObject&) { c.rect.width = 0; }, false},
        {"a camera turned away",
         {0, 0, 10},
         [](Camera& c, SceneObject&) {
             c.GetTransform().SetEulerAngles({0, 180, 0});
         },
         false},
        {"a camera turned towards it",
         {10, 0, 0},
         [](Camera& c, SceneObject&) {
             // A yaw of 90 degrees turns the view from +z to +x, straight at the target.
             c.GetTransform().SetEulerAngles({0, 90, 0});
         },
         true},
        {"orthographic: wide near the camera, where perspective is narrow",
         {4, 0, 1},
         [](Camera& c, SceneObject&) { c.orthographic = true; },
         true},
        {"orthographic: above its size",
         {0, 6, 50},
         [](Camera& c, SceneObject&) { c.orthographic = true; },
         false},
        {"a renderer that is disabled",
         {0, 0, 10},
         [](Camera&, SceneObject& r) { r.GetComponent<Engine::Renderer>()->SetEnabled(false); },
         false},
    };
    for (const SightCase& sight : cases) {
        SCOPED_TRACE(sight.what);
        Ref<SceneObject> eye = SceneObject::Create("Eye");
        Ref<Camera> view = eye->AddComponent<Camera>();
        Ref<SceneObject> target = MakeRenderer("Target", sight.position);
        sight.setUp(*view, *target);
        engine->Step();
        EXPECT_EQ(target->GetComponent<Engine::Renderer>()->IsVisible(), sight.seen);
        // Both objects go before the next case, since a camera left over from this one could see
        // the next target.
        engine->DestroyImmediate(eye);
        engine->DestroyImmediate(target);
    }
}

TEST_F(VisibilityTest, HooksGoOutWhenTheStateChangesAndNotWhileItHolds) {
    MakeRenderer("Ahead", {0, 0, 10});
    MakeRenderer("Behind", {0, 0, -10});
    engine->Step();
    // The hooks follow the order in which the renderers were made, and ElementsAre checks that
    // order as well.
    EXPECT_THAT(TakeJournal(), ElementsAre("Ahead.visible", "Behind.invisible"))
        << "the first judgement is told, out of sight included";

    // The counter covers hooks that would leave no trace in the journal.
    const auto sent = engine->Rendering().VisibilityHooksSent();
    engine->StepFrames(10);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(engine->Rendering().VisibilityHooksSent(), sent);

    TurnCamera(180);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("Ahead.invisible", "Behind.visible"));

    // No enabled camera is left, so nothing is visible. Only Behind was in view after the turn, so
    // it alone changes state; Ahead was already out of sight and hears nothing.
    camera->SetEnabled(false);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("Behind.invisible"));
}

TEST_F(VisibilityTest, AnObjectDeactivatedInSightIsToldItLeftIt) {
    Ref<SceneObject> ahead = MakeRenderer("Ahead", {0, 0, 10});
    engine->Step();
    // Empties the journal of the first judgement, so that the next check sees just what
    // deactivation causes.
    TakeJournal();

    ahead->SetActive(false);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("Ahead.invisible")) << "sent to the inactive object's components";
    EXPECT_FALSE(ahead->GetComponent<Engine::Renderer>()->IsVisible());

    ahead->SetActive(true);
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("Ahead.visible"));

    // The pass compares the state with that of the previous pass. Changes that cancel out between
    // two passes are not noticed and send no hooks.
    ahead->SetActive(false);
    ahead->SetActive(true);
    engine->Step();
    EXPECT_TRUE(TakeJournal().empty()) << "off and on again before a pass: nothing happened";
}

TEST_F(VisibilityTest, HooksThatDestroyOrThrowLeaveThePassWhole) {
    Engine::LogCapture capture;
    // MakeRenderer adds the probe before VanishWhenSeen, so the visible entry is written before
    // the object disappears. Two such objects in a row check that the pass survives losing
    // renderers while it goes through them.
    for (const char* name : {"First", "Second"})
        MakeRenderer(name, {0, 0, 10})->AddComponent<VanishWhenSeen>();
    Ref<SceneObject> thrower = MakeRenderer("Thrower", {0, 0, 10});
    thrower->AddComponent<ThrowWhenSeen>();
    // This second probe comes after the throwing component on the same object, so its entry shows
    // that an exception in one hook does not keep the hook from the components behind it.
    thrower->AddComponent<VisibilityProbe>()->tag = "AfterThrow";
    // Being made after the others, Last shows that the pass still reaches the renderers that
    // follow a destroyed or throwing one.
    MakeRenderer("Last", {0, 0, 10});
    engine->Step();

    EXPECT_EQ(engine->Find("First"), nullptr);
    EXPECT_EQ(engine->Find("Second"), nullptr);
    EXPECT_THAT(TakeJournal(), ElementsAre("First.visible", "Second.visible", "Thrower.visible",
                                           "AfterThrow.visible", "Last.visible"));
    // The exception is caught and logged as one error that names the component, the hook and the
    // object.
    EXPECT_THAT(capture.Messages(Engine::LogLevel::Error),
                ElementsAre(HasSubstr("hook failed (ThrowWhenSeen.OnBecameVisible on Thrower)")));
    // Four renderers were made and two destroyed themselves, which leaves Thrower and Last.
    EXPECT_EQ(engine->Rendering().RendererCount(), 2u);
    // The new state counts as told even where a hook threw, so the next pass does not send it
    // again.
    engine->Step();
    EXPECT_TRUE(TakeJournal().empty());
}

}  // namespace
}  // namespace Vela::Testing
