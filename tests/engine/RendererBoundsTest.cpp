// A renderer's bounds in world space: the box around its local box's corners.

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/render/MeshRenderer.h"

namespace Vela::Engine::Testing {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

class RendererBoundsTest : public EngineTest {};

TEST_F(RendererBoundsTest, WorldBoundsFollowPositionScaleAndRotation) {
    Ref<SceneObject> parent = SceneObject::Create("Parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale(glm::vec3(2));
    Ref<SceneObject> object = SceneObject::Create("Tree", parent);
    object->GetTransform().SetLocalPosition({0, 1, 0});
    Ref<MeshRenderer> renderer = object->AddComponent<MeshRenderer>();
    renderer->boundsCenter = {0, 1, 0};
    renderer->boundsSize = {2, 2, 4};

    Bounds bounds = renderer->WorldBounds();
    ExpectNear(bounds.center, {10, 4, 0});
    ExpectNear(bounds.size, {4, 4, 8});
    ExpectNear(bounds.Min(), {8, 2, -4});

    // A quarter turn about y swaps the box's x and z extents.
    object->GetTransform().SetLocalEulerAngles({0, 90, 0});
    bounds = renderer->WorldBounds();
    ExpectNear(bounds.size, {8, 4, 4});
    ExpectNear(bounds.center, {10, 4, 0});
}

}  // namespace
}  // namespace Vela::Engine::Testing
