#include "engine/render/ViewFrustum.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace Vela::Engine {
namespace {
bool Finite(float v) {
    return std::isfinite(v);
}
}  // namespace

ViewFrustum ViewFrustum::Of(const Camera& camera) {
    ViewFrustum frustum;
    const float aspect = camera.Aspect();
    const float near = camera.nearClipPlane, far = camera.farClipPlane;
    if (!(aspect > 0) || !Finite(aspect) || !Finite(near) || !Finite(far) || !(near < far)) return frustum;

    if (camera.orthographic) {
        const float halfHeight = camera.orthographicSize;
        if (!(halfHeight > 0) || !Finite(halfHeight)) return frustum;
        const float halfWidth = halfHeight * aspect;
        frustum.m_planes = {{
            {{1, 0, 0}, halfWidth},    // left:   x >= -w
            {{-1, 0, 0}, halfWidth},   // right:  x <= w
            {{0, 1, 0}, halfHeight},   // bottom: y >= -h
            {{0, -1, 0}, halfHeight},  // top:    y <= h
            {{0, 0, 1}, -near},
            {{0, 0, -1}, far},
        }};
    } else {
        const float fov = camera.fieldOfView;
        if (!(fov > 0 && fov < 180) || !(near > 0)) return frustum;
        const float tanY = std::tan(glm::radians(fov) * 0.5f);
        const float tanX = tanY * aspect;
        // Side planes pass through the eye: |x| <= z·tanX, |y| <= z·tanY.
        frustum.m_planes = {{
            {glm::normalize(glm::vec3(1, 0, tanX)), 0},
            {glm::normalize(glm::vec3(-1, 0, tanX)), 0},
            {glm::normalize(glm::vec3(0, 1, tanY)), 0},
            {glm::normalize(glm::vec3(0, -1, tanY)), 0},
            {{0, 0, 1}, -near},
            {{0, 0, -1}, far},
        }};
    }

    const Transform& transform = camera.GetTransform();
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(transform.Rotation());
    frustum.m_worldToCamera = glm::inverse(cameraToWorld);
    frustum.m_empty = false;
    return frustum;
}

bool ViewFrustum::Intersects(const glm::mat4& toWorld, glm::vec3 center, glm::vec3 size) const {
    if (m_empty) return false;
    // The box in camera space: its centre and its three half-axes. Against each plane, the nearest
    // corner lies the projected half-extent below the centre; the box is outside when that corner is.
    const glm::mat4 toCamera = m_worldToCamera * toWorld;
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 middle = glm::vec3(toCamera * glm::vec4(center, 1.0f));
    const glm::vec3 axisX = glm::vec3(toCamera[0]) * half.x;
    const glm::vec3 axisY = glm::vec3(toCamera[1]) * half.y;
    const glm::vec3 axisZ = glm::vec3(toCamera[2]) * half.z;
    for (const Plane& plane : m_planes) {
        const float extent = std::abs(glm::dot(plane.normal, axisX)) +
                             std::abs(glm::dot(plane.normal, axisY)) +
                             std::abs(glm::dot(plane.normal, axisZ));
        // Written so that a value that is not a number leaves the box outside.
        if (!(glm::dot(plane.normal, middle) + plane.offset + extent >= 0)) return false;
    }
    return true;
}

}  // namespace Vela::Engine
