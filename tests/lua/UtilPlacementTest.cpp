// The utility surface's work on objects: effect durations, placement, rectangles, layout groups,
// the foot point and the click-on-UI test.

#include <gmock/gmock.h>

#include <limits>

#include "LuaFixture.h"
#include "engine/animation/Animation.h"
#include "engine/core/Application.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Images.h"
#include "engine/ui/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/UiTestSupport.h"
#include "lua/util/Util.h"

namespace Vela::Testing {
namespace {

using Engine::Ref;
using Engine::RectTransform;
using Engine::SceneObject;
using Qorvn::Util;

// Compares axis by axis, so a failure names the axis. The tolerance absorbs the float rounding
// that comes from composing parent transforms and converting rotations to Euler angles and back.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

// A rectangle of `parent` placed by its lower-left corner in the parent's space.
Ref<RectTransform> PlaceRect(Ref<SceneObject> parent, const std::string& name, glm::vec2 at, glm::vec2 size) {
    // The call is qualified because the bare name would find this function itself.
    return Engine::Testing::PlaceRect(parent, name, at, size)->GetComponent<RectTransform>();
}

// Adds no SetUp: the tests here call Util directly from C++, and the one that goes through a
// script calls Start() itself.
class UtilPlacementTest : public LuaTest {};

// The two flags come last with defaults, so a table row gives five values and appends `false` to
// switch emission off. An inactive emitter has to spell out both: `true, false`.
struct Emitter {
    bool looping;
    float delay, duration, lifetime, rate;
    bool emission = true;
    bool active = true;
};

// An emitter with a rate ends at delay + max(duration, lifetime): 0.5 + max(2, 1) = 2.5. Without a
// rate its duration does not count: 0.5 + 1 = 1.5, although the duration is 4. The effect lasts
// until its latest emitter or animation clip ends, so ends of 1 and 3 give 3.
TEST_F(UtilPlacementTest, EffectDelay) {
    struct Case {
        const char* name;
        std::vector<Emitter> emitters;
        float clip;  // a legacy animation's clip length; 0: none
        // In seconds. -1 stands for an effect without an end: an active, emitting looper, or a
        // start delay of the largest float. Emitters that are switched off or inactive count for
        // nothing, looping or not, which leaves 0.
        float expected;
    } cases[] = {
        {"one emitter", {{false, 0.5f, 2, 1, 10}}, 0, 2.5f},
        {"lifetime longer than duration", {{false, 0.5f, 1, 3, 10}}, 0, 3.5f},
        {"no emission rate: lifetime alone", {{false, 0.5f, 4, 1, 0}}, 0, 1.5f},
        {"the latest end wins", {{false, 0, 1, 1, 10}, {false, 1, 2, 1, 10}}, 0, 3},
        {"any looping emitter", {{false, 0, 1, 1, 10}, {true, 0, 1, 1, 10}}, 0, -1},
        {"looping but emission off", {{true, 0, 1, 1, 10, false}}, 0, 0},
        {"looping but inactive", {{true, 0, 1, 1, 10, true, false}}, 0, 0},
        {"a longer animation", {{false, 0, 1, 1, 10}}, 4, 4},
        {"an animation alone", {}, 0.75f, 0.75f},
        {"never ends", {{false, std::numeric_limits<float>::max(), 0, 0, 0}}, 0, -1},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = SceneObject::Create("Effect");
        for (const Emitter& e : c.emitters) {
            auto child = SceneObject::Create("Emitter", effect);
            auto system = child->AddComponent<Engine::ParticleSystem>();
            system->looping = e.looping;
            system->startDelay = e.delay;
            system->duration = e.duration;
            system->startLifetime = e.lifetime;
            system->emissionRate = e.rate;
            system->emissionEnabled = e.emission;
            child->SetActive(e.active);
        }
        // A length of 0 adds no Animation component at all, so those rows test the emitters alone.
        if (c.clip > 0) {
            auto model = SceneObject::Create("Model", effect);
            model->AddComponent<Engine::Animation>()->AddClip({"play", c.clip});
        }
        EXPECT_FLOAT_EQ(Util::GetEffectDelay(effect), c.expected);
        // Destroyed at once rather than at a later frame, so no effect is left over when the next
        // row builds its own.
        engine->DestroyImmediate(*effect);
    }
}

TEST_F(UtilPlacementTest, AnimatorControllersCountTheirFirstClip) {
    auto effect = SceneObject::Create("Effect");
    auto animator = effect->AddComponent<Engine::Animator>();
    auto controller = std::make_shared<Engine::AnimatorController>();
    // The second clip is much longer on purpose: the expected 1.25 shows that the first clip
    // counts, not the longest one.
    controller->animationClips = {{"open", 1.25f}, {"long", 9}};
    animator->runtimeAnimatorController = controller;
    EXPECT_FLOAT_EQ(Util::GetEffectDelay(effect), 1.25f);
}

// The parent is moved and scaled so that local and world values differ, and T starts with a
// rotation and scale of its own, so a value that is kept can be told from one that is reset.
TEST_F(UtilPlacementTest, PlacementKeepsWhatTheSentinelMarks) {
    auto parent = SceneObject::Create("Parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale(glm::vec3(2));
    auto t = SceneObject::Create("T");
    t->GetTransform().SetLocalEulerAngles({0, 30, 0});
    t->GetTransform().SetLocalScale(glm::vec3(3));

    // Rotation and scale are left out here, and their defaults keep what T had. The position is
    // taken as local numbers, so the parent's scale of 2 does not change it.
    Util::SetTransformLocalPos(t, parent, 1, 2, 3);
    EXPECT_EQ(t->Parent().Get(), parent.Get());
    ExpectNear(t->GetTransform().LocalPosition(), {1, 2, 3});
    ExpectNear(t->GetTransform().LocalEulerAngles(), {0, 30, 0});
    ExpectNear(t->GetTransform().LocalScale(), glm::vec3(3));

    // The single angle turns about y, and the single scale goes to all three axes.
    Util::SetTransformLocalPos(t, parent, 1, 2, 3, 90, 0.5f);
    ExpectNear(t->GetTransform().LocalEulerAngles(), {0, 90, 0});
    ExpectNear(t->GetTransform().LocalScale(), glm::vec3(0.5f));

    // A world position this time. With the parent at x = 10 and scaled by 2, the local position
    // becomes (20 - 10) / 2 = 5, 4 / 2 = 2 and 6 / 2 = 3. kKeep leaves the 90 degrees of the call
    // before.
    Util::SetTransformPos(t, parent, 20, 4, 6, Util::kKeep, 1);
    ExpectNear(t->GetTransform().Position(), {20, 4, 6});
    ExpectNear(t->GetTransform().LocalPosition(), {5, 2, 3});
    ExpectNear(t->GetTransform().LocalEulerAngles(), {0, 90, 0});

    // An empty parent detaches T, and the whole local pose returns to identity.
    Util::NormalTransform(t, {});
    EXPECT_FALSE(t->Parent());
    ExpectNear(t->GetTransform().LocalPosition(), {0, 0, 0});
    ExpectNear(t->GetTransform().LocalEulerAngles(), {0, 0, 0});
    ExpectNear(t->GetTransform().LocalScale(), glm::vec3(1));
}

TEST_F(UtilPlacementTest, PlacementFromLuaPassesTheSentinel) {
    Start();
    // The long literal is the lowest finite float written out as a Lua number. Passed as the angle
    // it leaves the rotation at zero, while the 2 after it still sets the scale. The nil parent
    // puts T at the top of the scene.
    ASSERT_TRUE(Run(R"(
        t = SceneObject.Create("T", nil)
        Util.SetTransformLocalPos(t, nil, 1, 2, 3, -3.4028234663852886e38, 2)
    )")) << lastError;
    auto t = SceneObject::Find("T");
    ExpectNear(t->GetTransform().LocalPosition(), {1, 2, 3});
    ExpectNear(t->GetTransform().LocalEulerAngles(), {0, 0, 0});
    ExpectNear(t->GetTransform().LocalScale(), glm::vec3(2));
}

// The sword's local (1, 2, 3) under Home at x = 5 is (6, 2, 3) in the world. The hand is moved and
// scaled, so the two modes cannot give the same pose by chance.
TEST_F(UtilPlacementTest, InstantiateKeepsTheWorldPoseOnlyInWorldSpace) {
    auto home = SceneObject::Create("Home");
    home->GetTransform().SetLocalPosition({5, 0, 0});
    auto original = SceneObject::Create("Sword", home);
    original->GetTransform().SetLocalPosition({1, 2, 3});
    original->GetTransform().SetLocalEulerAngles({0, 45, 0});
    auto hand = SceneObject::Create("Hand");
    hand->GetTransform().SetLocalPosition({0, 10, 0});
    hand->GetTransform().SetLocalScale(glm::vec3(2));

    // Without world space the local numbers are carried over unchanged, so the copy lands
    // elsewhere: (2, 14, 6) under a hand at y = 10 with scale 2.
    auto local = Util::Instantiate(original, hand, false);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->Parent().Get(), hand.Get());
    EXPECT_EQ(local->Name(), "Sword(Clone)");
    ExpectNear(local->GetTransform().LocalPosition(), {1, 2, 3});

    // With world space the local pose is worked out anew. To keep a world scale of 1 under the
    // hand's 2, the copy's local scale has to be 0.5.
    auto world = Util::Instantiate(original, hand, true);
    ExpectNear(world->GetTransform().Position(), {6, 2, 3});
    ExpectNear(world->GetTransform().EulerAngles(), {0, 45, 0});
    ExpectNear(world->GetTransform().LossyScale(), glm::vec3(1));
    // An empty original gives an empty reference, not a failure.
    EXPECT_FALSE(Util::Instantiate({}, hand, true));
}

TEST_F(UtilPlacementTest, GetFindsAComponentBelowAndAddReplacesOnes) {
    auto root = SceneObject::Create("Root");
    auto item = SceneObject::Create("Item", SceneObject::Create("List", root));
    // Two renderers on one object: Get must return the one added first, and Add must later clear
    // away both.
    auto first = item->AddComponent<Engine::MeshRenderer>();
    item->AddComponent<Engine::MeshRenderer>();
    EXPECT_EQ(Util::Get<Engine::MeshRenderer>(root, "List/Item").Get(), first.Get());
    EXPECT_FALSE(Util::Get<Engine::MeshRenderer>(root, "List/Missing"));
    EXPECT_FALSE(Util::Get<Engine::MeshRenderer>({}, "List/Item"));

    // Add does not stack a third renderer: both old ones go first, which leaves a count of 1.
    // `first` then tests false because its object is gone.
    auto fresh = Util::Add<Engine::MeshRenderer>(item);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(first) << "the old ones are destroyed at once";
    EXPECT_EQ(item->GetComponents<Engine::MeshRenderer>().size(), 1u);
    EXPECT_FALSE(Util::Add<Engine::MeshRenderer>({}));
}

// A covers 0 to 100 on both axes. B at x = 90 with width 20 reaches 110 and counts; so does B at
// -10, which reaches 10. The sides are not treated alike: B wholly to the right counts, while B
// wholly to the left, or ending exactly at 0, does not. A rectangle without width does not count
// either.
TEST_F(UtilPlacementTest, AreaInsert) {
    auto root = SceneObject::Create("Root");
    root->AddComponent<RectTransform>();
    struct Case {
        const char* name;
        glm::vec2 at, size;
        bool expected;
    } cases[] = {
        {"inside", {10, 10}, {20, 20}, false},
        {"the same rectangle", {0, 0}, {100, 100}, false},
        {"overlapping the right edge", {90, 10}, {20, 20}, true},
        {"overlapping the left edge", {-10, 10}, {20, 20}, true},
        {"sticking out at the top", {10, 90}, {20, 20}, true},
        {"wholly right of it", {150, 10}, {20, 20}, true},
        {"wholly left of it", {-50, 10}, {20, 20}, false},
        {"ending at its left edge", {-20, 10}, {20, 20}, false},
        {"no width, left of it", {-5, 10}, {0, 20}, false},
        {"no width, outside above", {50, 150}, {0, 20}, false},
    };
    auto a = PlaceRect(root, "A", {0, 0}, {100, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = PlaceRect(root, "B", c.at, c.size);
        EXPECT_EQ(Util::IsAreaInsert(a, b), c.expected);
        // Only B is replaced for each row; A stays the same throughout.
        engine->DestroyImmediate(b->Owner());
    }
}

TEST_F(UtilPlacementTest, CopyRectTransformPosAndWH) {
    auto root = SceneObject::Create("Root");
    root->AddComponent<RectTransform>()->SetSizeDelta({400, 400});
    auto source = PlaceRect(root, "Source", {30, 40}, {120, 60});
    auto box = PlaceRect(root, "Box", {200, 200}, {10, 10});
    // The destination has another parent and gets another pivot than it was placed with, so
    // copying the source's local numbers would put it in the wrong place. The match has to be made
    // in world space.
    auto destination = PlaceRect(box->Owner().Self(), "Destination", {5, 5}, {1, 1});
    destination->SetPivot({0.5f, 0.5f});
    Util::CopyRectTransformPosAndWH(source, destination, {100, 100}, {4, 2});
    // The position offset is not applied; the size offset is.
    ExpectNear(destination->Owner().GetTransform().Position(), source->Owner().GetTransform().Position());
    // 120 + 4 = 124 wide and 60 + 2 = 62 high; the destination's own size of 1 by 1 plays no part.
    EXPECT_NEAR(destination->GetRect().width, 124, 1e-3);
    EXPECT_NEAR(destination->GetRect().height, 62, 1e-3);
    // The rectangle holds the move: a layout pass keeps it there.
    engine->Frame();
    ExpectNear(destination->Owner().GetTransform().Position(), source->Owner().GetTransform().Position());
}

TEST_F(UtilPlacementTest, GridPaddingsIncludingBottomApplyAtOnce) {
    auto root = SceneObject::Create("Root");
    auto rect = root->AddComponent<RectTransform>();
    rect->SetSizeDelta({300, 300});
    auto grid = root->AddComponent<Engine::GridLayoutGroup>();
    grid->cellSize = {50, 50};
    // Starting and aligning at the lower left makes the cell's place depend on the left and bottom
    // paddings, the two that are measured below.
    grid->startCorner = Engine::GridCorner::LowerLeft;
    grid->childAlignment = Engine::TextAnchor::LowerLeft;
    auto cell = PlaceRect(root, "Cell", {0, 0}, {50, 50});
    // Settles the layout with the old paddings first, so the offsets measured later can only come
    // from the setter.
    engine->Frame();
    // The order is left, right, top, bottom. Four different values make a swapped pair show up.
    Util::SetGridLayoutGroup(root, 7, 3, 5, 11);
    EXPECT_EQ(grid->paddingLeft, 7);
    EXPECT_EQ(grid->paddingRight, 3);
    EXPECT_EQ(grid->paddingTop, 5);
    EXPECT_EQ(grid->paddingBottom, 11);
    // Laid out at once, without waiting for the frame's layout phase: the bottom padding lifts the cell.
    const auto corners = cell->WorldCorners();
    const auto outer = rect->WorldCorners();
    // Corner 0 is the lower left one, so the differences are the left and bottom paddings
    // themselves.
    EXPECT_NEAR(corners[0].x - outer[0].x, 7, 1e-3);
    EXPECT_NEAR(corners[0].y - outer[0].y, 11, 1e-3);

    Util::SetGridLayoutGroupSpacing(root, 4, 6);
    EXPECT_EQ(grid->spacing, glm::vec2(4, 6));
}

// The result is the object's position minus its foot point, which is the horizontal centre of the
// bounds at their lowest y. For the mesh that is (10, 5, 0) - (10, 5, 0) = 0. For the skinned mesh
// it is (10, 5, 0) - (11, 2, 2) = (-1, 3, -2).
TEST_F(UtilPlacementTest, FootPosPrefersSkinnedMeshes) {
    auto go = SceneObject::Create("Hero");
    go->GetTransform().SetLocalPosition({10, 5, 0});
    // Without a renderer there are no bounds to measure, and the result is zero.
    EXPECT_EQ(Util::GetFootPos(go), glm::vec3(0));
    auto mesh = SceneObject::Create("Mesh", go)->AddComponent<Engine::MeshRenderer>();
    mesh->boundsCenter = {0, 1, 0};
    mesh->boundsSize = {2, 2, 2};
    // Mesh bounds in world: centre (10, 6, 0), bottom y 5.
    ExpectNear(Util::GetFootPos(go), {0, 0, 0});
    // The plain mesh stays in place, so the changed result shows that the skinned one takes
    // precedence.
    auto body = SceneObject::Create("Body", go);
    body->GetTransform().SetLocalPosition({1, -1, 2});
    auto skinned = body->AddComponent<Engine::SkinnedMeshRenderer>();
    skinned->boundsSize = {2, 4, 2};
    // Skinned bounds in world: centre (11, 4, 2), bottom y 2.
    ExpectNear(Util::GetFootPos(go), {-1, 3, -2});
}

// A hit needs an event system, a canvas with a raycaster and a graphic to hit; the Image on the
// button is that graphic. The result is the event system's object, not the button that was
// touched.
TEST_F(UtilPlacementTest, ClickUiIsTheEventSystemOverUiOnly) {
    Engine::Screen::SetSize(400, 400);
    auto systemObject = SceneObject::Create("EventSystem");
    systemObject->AddComponent<Engine::EventSystem>();
    auto canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<Engine::Canvas>();
    canvasObject->AddComponent<Engine::GraphicRaycaster>();
    auto button = PlaceRect(canvasObject, "Button", {0, 0}, {100, 100});
    button->Owner().AddComponent<Engine::Image>();
    engine->Frame();
    EXPECT_FALSE(Util::GetClickUI());
    // The button covers 0 to 100, so this touch is on the screen but beside the UI. The frame
    // after each change lets the event system take up the new touch.
    Engine::Input::SetTouch({0, {350, 350}, Engine::TouchPhase::Began});
    engine->Frame();
    EXPECT_FALSE(Util::GetClickUI());
    Engine::Input::SetTouch({0, {50, 50}, Engine::TouchPhase::Moved});
    engine->Frame();
    EXPECT_EQ(Util::GetClickUI().Get(), systemObject.Get());
    // Input is static state; a touch left behind would carry over into the next test.
    Engine::Input::Reset();
}

}  // namespace
}  // namespace Vela::Testing
