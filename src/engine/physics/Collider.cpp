#include "engine/physics/Collider.h"

#include <cmath>
#include <limits>

#include "engine/core/Transform.h"

namespace Vela::Engine {

namespace {

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::optional<RayEntry> BoxCollider::Intersect(glm::vec3 origin, glm::vec3 direction,
                                               float maxDistance) const {
    const glm::mat4& world = GetTransform().LocalToWorldMatrix();
    // A box squashed flat in some axis has no inside to enter.
    if (std::abs(glm::determinant(glm::mat3(world))) < 1e-12f) return std::nullopt;
    const glm::mat4 toLocal = glm::inverse(world);
    // The ray in local space keeps its parameter: t in local space is the same world distance.
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(origin, 1.0f));
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(direction, 0.0f));
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 low = center - half, high = center + half;
    float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-12f) {
            if (o[axis] < low[axis] || o[axis] > high[axis]) return std::nullopt;
            continue;
        }
        float t0 = (low[axis] - o[axis]) / d[axis], t1 = (high[axis] - o[axis]) / d[axis];
        float sign = -1;  // entering through the low face: its normal points down the axis
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return std::nullopt;
    }
    // Inside at the start (or never entering through a face): no hit.
    if (enterAxis < 0 || enter < 0 || enter > maxDistance || !std::isfinite(enter)) return std::nullopt;
    glm::vec3 localNormal(0.0f);
    localNormal[enterAxis] = enterSign;
    const glm::vec3 normal = glm::transpose(glm::mat3(toLocal)) * localNormal;
    if (!IsFinite(normal) || glm::length(normal) == 0) return std::nullopt;
    return RayEntry{enter, glm::normalize(normal)};
}

std::optional<RayEntry> SphereCollider::Intersect(glm::vec3 origin, glm::vec3 direction,
                                                  float maxDistance) const {
    const Transform& transform = GetTransform();
    const glm::vec3 scale = glm::abs(transform.LossyScale());
    const float worldRadius = std::abs(radius) * std::max({scale.x, scale.y, scale.z});
    if (!(worldRadius > 0) || !std::isfinite(worldRadius)) return std::nullopt;
    const glm::vec3 worldCenter = transform.TransformPoint(center);
    const glm::vec3 toOrigin = origin - worldCenter;
    const float c = glm::dot(toOrigin, toOrigin) - worldRadius * worldRadius;
    if (c <= 0) return std::nullopt;  // starts inside (or on) the sphere
    const float b = glm::dot(toOrigin, direction);
    if (b >= 0) return std::nullopt;  // moving away
    const float discriminant = b * b - c;
    if (discriminant < 0) return std::nullopt;
    const float distance = -b - std::sqrt(discriminant);
    if (distance < 0 || distance > maxDistance) return std::nullopt;
    const glm::vec3 point = origin + direction * distance;
    return RayEntry{distance, glm::normalize(point - worldCenter)};
}

}  // namespace Vela::Engine
