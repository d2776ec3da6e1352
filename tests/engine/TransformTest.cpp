/*
 * Checks how scene transforms turn local position, rotation and scale into world placement, and
 * how that placement behaves when the hierarchy changes. The tests build small parent and child
 * chains, change one link and compare the result with hand-worked coordinates. Many of them use
 * the same fact: a turn of 90 degrees about y carries +z onto +x. The last test follows a
 * reparenting through to the enabling and disabling of components.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"

namespace Vela::Engine::Testing {
namespace {

class TransformTest : public EngineTest {};

// The tolerance applies to each component separately. A failure is reported at the line in this
// helper and not at the caller's, so the printed vectors help to find the check that failed.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, 1e-4f)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

TEST_F(TransformTest, WorldPositionComposesParentScaleRotationAndTranslation) {
    Transform& parent = SceneObject::Create("Parent")->GetTransform();
    Transform& child = SceneObject::Create("Child", parent.Owner().Self())->GetTransform();
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});

    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
    // 0), then (12, 0, 0).
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.InverseTransformPoint(child.Position()), {0, 0, 0});
    child.SetPosition({10, 4, 0});
    // Setting a world position runs the steps backward: (10, 4, 0) less the parent's (10, 0, 0) is
    // (0, 4, 0), the turn about y leaves it alone, and halving gives (0, 2, 0).
    ExpectNear(child.LocalPosition(), {0, 2, 0});
}

TEST_F(TransformTest, EulerAnglesInDegreesRoundTrip) {
    Transform& t = SceneObject::Create("Spinner")->GetTransform();
    for (glm::vec3 angles : {glm::vec3(30, 45, 60), glm::vec3(0, 270, 0), glm::vec3(-20, 10, 350)}) {
        t.SetLocalEulerAngles(angles);
        glm::quat back = Transform::EulerToQuat(t.LocalEulerAngles());
        // Different angle triples can describe one rotation, and so can q and -q, so the test
        // compares rotations by the absolute dot product, which is 1 when they match.
        EXPECT_NEAR(std::abs(glm::dot(back, t.LocalRotation())), 1.0f, 1e-4f);
    }
    t.SetLocalEulerAngles({0, 90, 0});
    ExpectNear(t.Forward(), {1, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementUnlessAskedNotTo) {
    Transform& a = SceneObject::Create("A")->GetTransform();
    Transform& b = SceneObject::Create("B")->GetTransform();
    Transform& item = SceneObject::Create("Item")->GetTransform();
    a.SetLocalPosition({5, 0, 0});
    b.SetLocalPosition({0, 3, 0});
    item.SetLocalPosition({1, 1, 1});

    ASSERT_TRUE(item.SetParent(&a));
    // Keeping the world position (1, 1, 1) under a parent at (5, 0, 0) makes the local position
    // (-4, 1, 1). The next call passes false, which keeps those local values and lets the world
    // position move.
    ExpectNear(item.Position(), {1, 1, 1});
    ASSERT_TRUE(item.SetParent(&b, false));
    ExpectNear(item.LocalPosition(), {-4, 1, 1});
    ExpectNear(item.Position(), {-4, 4, 1});
    EXPECT_EQ(a.ChildCount(), 0u);
    EXPECT_EQ(b.Child(0), &item);
}

TEST_F(TransformTest, CachedWorldPosesFollowEveryChangeAbove) {
    Ref<SceneObject> top = SceneObject::Create("Top");
    Ref<SceneObject> middle = SceneObject::Create("Middle", top);
    Ref<SceneObject> leaf = SceneObject::Create("Leaf", middle);
    leaf->GetTransform().SetLocalPosition({0, 0, 1});
    ExpectNear(leaf->GetTransform().Position(), {0, 0, 1});  // now cached, with its parents

    top->GetTransform().SetLocalPosition({5, 0, 0});
    ExpectNear(leaf->GetTransform().Position(), {5, 0, 1});
    middle->GetTransform().SetLocalEulerAngles({0, 90, 0});
    // The leaf's offset (0, 0, 1) turns into (1, 0, 0), which the doubled scale of the top object
    // then stretches to 2. Reading the position after each change refills the cache, so every step
    // tests a fresh invalidation.
    ExpectNear(leaf->GetTransform().Position(), {6, 0, 0});
    top->GetTransform().SetLocalScale({2, 2, 2});
    ExpectNear(leaf->GetTransform().Position(), {7, 0, 0});

    // Moving the middle under another parent moves the leaf with it.
    Ref<SceneObject> other = SceneObject::Create("Other");
    other->GetTransform().SetLocalPosition({0, 10, 0});
    middle->SetParent(other, false);
    // The middle keeps its quarter turn but loses the top's position and scale, so the leaf is
    // again 1 away along x.
    ExpectNear(leaf->GetTransform().Position(), {1, 10, 0});
    other->GetTransform().SetPosition({0, 20, 0});
    ExpectNear(leaf->GetTransform().Position(), {1, 20, 0});
}

TEST_F(TransformTest, RefusesToBecomeItsOwnAncestor) {
    Transform& root = SceneObject::Create("Root")->GetTransform();
    Transform& child = SceneObject::Create("Child", root.Owner().Self())->GetTransform();
    // A refused call must also leave the tree as it was, which the last two checks confirm.
    EXPECT_FALSE(root.SetParent(&child));
    EXPECT_FALSE(root.SetParent(&root));
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(child.Root(), &root);
}

TEST_F(TransformTest, MovingUnderAnInactiveParentDisablesComponents) {
    Ref<SceneObject> hidden = SceneObject::Create("Hidden");
    hidden->SetActive(false);
    Ref<SceneObject> item = SceneObject::Create("Item");
    item->AddComponent<Recorder>();
    // Stepping and discarding the journal clears what the component recorded while starting up, so
    // the exact comparisons below see just what each move causes.
    engine->Step();
    TakeJournal();
    item->SetParent(hidden);
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"r.disable"});
    item->SetParent(nullptr);
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"r.enable"});
}

}  // namespace
}  // namespace Vela::Engine::Testing
