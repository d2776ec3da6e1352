#pragma once
// Physics ray casts against the colliders of the engine's scenes (see Collider.h and
// docs/engine.md). A cast looks at every active, enabled, non-trigger collider whose object's
// layer is in the mask and reports the nearest entry. It walks the scene tree, so its cost grows
// with the number of objects: meant for a few casts a frame (camera occlusion, picking), not for
// thousands. Main thread only.

#include <limits>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/physics/LayerNames.h"

namespace Vela::Engine {

class Collider;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    Ref<Collider> collider;
};

// Every layer but "Ignore Raycast".
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

class Physics {
public:
    // The nearest collider the ray from `origin` along `direction` enters within `maxDistance`;
    // false (and `hit` untouched) when none. A zero or non-finite direction, a non-finite origin
    // and a negative or NaN distance hit nothing.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers);
};

}  // namespace Vela::Engine
