#pragma once
// Shapes that physics ray casts hit. A collider takes part while its object is active in the
// hierarchy and it is enabled; its shape follows the object's transform (position, rotation and
// scale). Triggers are never hit by ray casts.

#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Vela::Engine {

// Where a ray enters a shape: the distance along the ray (whose direction has unit length) and the
// world-space surface normal there.
struct RayEntry {
    float distance = 0;
    glm::vec3 normal{0.0f};
};

class Collider : public Component {
public:
    static constexpr std::string_view kTypeName = "Collider";
    bool isTrigger = false;

    // The entry of the ray `origin` + t × `direction` (unit length) with 0 <= t <= `maxDistance`.
    // A ray that starts inside the shape does not hit it.
    virtual std::optional<RayEntry> Intersect(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance) const = 0;
};

// A box of `size` around `center`, both in the object's local space.
class BoxCollider : public Collider {
public:
    static constexpr std::string_view kTypeName = "BoxCollider";
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    std::optional<RayEntry> Intersect(glm::vec3 origin, glm::vec3 direction,
                                      float maxDistance) const override;
};

// A sphere of `radius` around `center` (local space); the radius scales by the largest of the
// object's world scale components, so the shape stays a sphere.
class SphereCollider : public Collider {
public:
    static constexpr std::string_view kTypeName = "SphereCollider";
    glm::vec3 center{0.0f};
    float radius = 0.5f;

    std::optional<RayEntry> Intersect(glm::vec3 origin, glm::vec3 direction,
                                      float maxDistance) const override;
};

}  // namespace Vela::Engine
