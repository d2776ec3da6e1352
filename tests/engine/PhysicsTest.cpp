// Physics ray casts against box and sphere colliders.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/EngineFixture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerNames.h"
#include "engine/physics/Physics.h"

namespace Vela::Engine::Testing {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PhysicsRaycast : public EngineTest {
protected:
    // Layer names are shared state that outlives a test, so a name set in one test is dropped
    // before the next runs.
    ~PhysicsRaycast() override { LayerNames::Reset(); }
    Ref<BoxCollider> Box(glm::vec3 at, glm::vec3 size = glm::vec3(1), int layer = 0) {
        Ref<SceneObject> object = SceneObject::Create("box");
        object->GetTransform().SetPosition(at);
        object->SetLayer(layer);
        Ref<BoxCollider> box = object->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
};

TEST_F(PhysicsRaycast, NearestEntryWithPointNormalAndDistance) {
    Ref<BoxCollider> near = Box({0, 0, 5});
    Box({0, 0, 10});
    RaycastHit hit;
    // The direction has length 3, yet distances are in world units: a unit box centred at z 5
    // begins at 4.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.point, glm::vec3(0, 0, 4.5f));
    EXPECT_EQ(hit.normal, glm::vec3(0, 0, -1));

    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f)) << "too short";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit)) << "behind";
    EXPECT_FALSE(Physics::Raycast({0, 2, 0}, {0, 0, 1}, hit)) << "beside";
    // From z 5 the far box begins 4.5 away, at z 9.5, which is past the limit of 4. The near box
    // holds the origin and must not count as a hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit, 4))
        << "starts inside the near box, the far one is beyond reach";
}

TEST_F(PhysicsRaycast, ShapesFollowTheirTransform) {
    Ref<BoxCollider> box = Box({0, 0, 10}, {2, 2, 2});
    box->GetTransform().SetLocalScale({1, 1, 3});
    box->GetTransform().SetRotation(Transform::EulerToQuat({0, 0, 45}));
    RaycastHit hit;
    // Depth 2 times scale 3 gives 6, so the box spans z 7 to 13. The turn about z leaves the plane
    // of the front face where it was.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7, 1e-4);

    Ref<SceneObject> ball = SceneObject::Create("ball");
    ball->GetTransform().SetPosition({5, 0, 0});
    // A sphere stays a sphere under uneven scale: radius 1 times the largest factor 2 puts its
    // near side at x 5 - 2 = 3.
    ball->GetTransform().SetLocalScale({2, 1, 1});
    Ref<SphereCollider> sphere = ball->AddComponent<SphereCollider>();
    sphere->radius = 1;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_NEAR(hit.distance, 3, 1e-5) << "radius × the largest scale";
    EXPECT_NEAR(hit.normal.x, -1, 1e-5);
}

TEST_F(PhysicsRaycast, LayersTriggersAndInactiveObjectsAreLeftOut) {
    Ref<BoxCollider> a = Box({0, 0, 2}, glm::vec3(1), 8);
    Ref<BoxCollider> b = Box({0, 0, 4}, glm::vec3(1), kIgnoreRaycastLayer);
    Ref<BoxCollider> c = Box({0, 0, 6});
    Ref<BoxCollider> d = Box({0, 0, 8});
    RaycastHit hit;
    // Box a at z 2 is masked out and b is on the layer the default mask omits, so c at z 6 is the
    // nearest left.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, kDefaultRaycastLayers & ~(1 << 8)));
    EXPECT_EQ(hit.collider, c) << "layer 8 masked out, Ignore Raycast left out by default";
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, 1 << kIgnoreRaycastLayer));
    EXPECT_EQ(hit.collider, b);
    // With the default mask a would now be nearest, so it is made a trigger; b is still left out
    // by its layer and c is disabled, which leaves d.
    a->isTrigger = true;
    c->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, d);
    d->Owner().SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsRaycast, BadRaysHitNothing) {
    Box({0, 0, 5});
    Ref<BoxCollider> flat = Box({0, 0, 3}, {1, 1, 1});
    // A zero scale gives the box no depth. It stands nearer than the other one, so a wrong hit on
    // it would show in the last check.
    flat->GetTransform().SetLocalScale({1, 1, 0});
    struct Case {
        glm::vec3 origin, direction;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, kInf},    {{0, 0, 0}, {0, 0, kNaN}, kInf}, {{0, 0, kNaN}, {0, 0, 1}, kInf},
        {{0, 0, 0}, {0, 0, kInf}, kInf}, {{0, 0, 0}, {0, 0, 1}, -1},      {{0, 0, 0}, {0, 0, 1}, kNaN},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // A marker value shows that a failed cast leaves the caller's hit as it was.
        hit.distance = 42;
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit, c.distance));
        EXPECT_EQ(hit.distance, 42) << "untouched";
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.5f) << "the flattened box is not hit";
}

TEST(LayerNames, NamesAndNumbers) {
    EXPECT_EQ(LayerNames::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerNames::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerNames::NameToLayer(""), -1);
    EXPECT_EQ(LayerNames::NameToLayer("T4M"), -1);
    EXPECT_TRUE(LayerNames::SetName(20, "T4M"));
    EXPECT_EQ(LayerNames::NameToLayer("T4M"), 20);
    EXPECT_EQ(LayerNames::LayerToName(20), "T4M");
    // Numbers 32 and -1 fall outside the layer range: naming them fails, while asking for the name
    // of 99 just gives empty text.
    EXPECT_FALSE(LayerNames::SetName(32, "x"));
    EXPECT_FALSE(LayerNames::SetName(-1, "x"));
    EXPECT_EQ(LayerNames::LayerToName(99), "");
    LayerNames::Reset();
    EXPECT_EQ(LayerNames::NameToLayer("T4M"), -1);
}

}  // namespace
}  // namespace Vela::Engine::Testing
