/*
 * Enters a renderer in the engine's render world while it is enabled, and computes its world-space
 * box afresh on each request.
 */
#include "engine/render/Renderer.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

namespace Vela::Engine {

Bounds Renderer::WorldBounds() const {
    const glm::mat4& world = Owner().GetTransform().LocalToWorldMatrix();
    const glm::vec3 half = boundsSize * 0.5f;
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 pick the sign on x, y and z: corner 5 (binary 101) is +x, -y, +z. All
        // eight are needed, since under rotation any corner can be the extreme.
        const glm::vec3 local = boundsCenter + glm::vec3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                                         corner & 4 ? half.z : -half.z);
        const glm::vec3 point = glm::vec3(world * glm::vec4(local, 1.0f));
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    return Bounds{(low + high) * 0.5f, high - low};
}

void Renderer::OnEnable() {
    Owner().GetEngine().Rendering().AddRenderer(*this);
}

void Renderer::OnDisable() {
    Owner().GetEngine().Rendering().RemoveRenderer(*this);
}

}  // namespace Vela::Engine
