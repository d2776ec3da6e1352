#pragma once
// The space a camera sees, as six planes in the camera's own space (x right, y up, z along the
// view), and the test of an object's bounding box against it.

#include <array>

#include <glm/glm.hpp>

namespace Vela::Engine {

class Camera;

class ViewFrustum {
public:
    // The camera's view on the current screen. A camera whose settings describe no space (no
    // viewport area, a field of view outside (0, 180), near not below far, near <= 0 in
    // perspective, a size <= 0, values that are not finite) sees nothing.
    static ViewFrustum Of(const Camera& camera);

    bool Empty() const { return m_empty; }
    // World to camera space (position and rotation of the camera; its scale plays no part).
    const glm::mat4& WorldToCamera() const { return m_worldToCamera; }

    // Whether a box (`center`, `size`, in a space that `toWorld` maps to the world) may be seen.
    // Conservative: a box outside the frustum but across the extension of two of its planes
    // (near a corner) counts as seen, as renderers' culling does.
    bool Intersects(const glm::mat4& toWorld, glm::vec3 center, glm::vec3 size) const;

private:
    struct Plane {
        glm::vec3 normal{0.0f};  // pointing inside
        float offset = 0;        // inside: dot(normal, p) + offset >= 0
    };
    std::array<Plane, 6> m_planes{};
    glm::mat4 m_worldToCamera{1.0f};
    bool m_empty = true;
};

}  // namespace Vela::Engine
