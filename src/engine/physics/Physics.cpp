/*
 * Finds the nearest collider a ray enters by walking the scene tree depth first from each root.
 * Raycast checks and normalizes the input, then a Cast carries the ray and the best entry so far
 * through the recursion. The caller's hit is filled only after the walk has found something.
 */
#include "engine/physics/Physics.h"

#include <cmath>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Vela::Engine {

namespace {

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Cast {
    glm::vec3 origin, direction;
    float maxDistance;
    int layerMask;
    std::optional<RayEntry> best;
    const Collider* bestCollider = nullptr;

    void Visit(const SceneObject& object) {
        // Returning here skips the whole subtree, since children of an inactive object are
        // inactive too.
        if (!object.ActiveSelf()) return;
        const int layer = object.Layer();
        // The range is checked before the shift, because shifting by a negative or too large count
        // is undefined.
        const bool inMask = layer >= 0 && layer < kLayerCount && (layerMask & (1 << layer)) != 0;
        if (inMask) {
            object.ForEachComponent<Collider>([&](const Collider& collider) {
                if (collider.isTrigger || !collider.IsActiveAndEnabled()) return;
                // The limit shrinks with each hit: after one at 4, later shapes are asked only for
                // entries up to 4.
                const float limit = best ? best->distance : maxDistance;
                if (auto entry = collider.Intersect(origin, direction, limit)) {
                    // Strictly nearer, so of two equal distances the collider visited first wins.
                    if (!best || entry->distance < best->distance) {
                        best = entry;
                        bestCollider = &collider;
                    }
                }
            });
        }
        // Children are visited even when this object's layer is masked out, as each has its own
        // layer.
        for (size_t i = 0; i < object.ChildCount(); ++i)
            if (Ref<SceneObject> child = object.Child(i)) Visit(*child);
    }
};

}  // namespace

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    // Written as a negated comparison so that NaN is refused too; infinity passes.
    if (!IsFinite(origin) || !IsFinite(direction) || !(maxDistance >= 0)) return false;
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length)) return false;
    Engine* engine = Engine::Current();
    if (!engine) return false;
    // Intersect needs a unit direction for its distances to be world units: (0, 0, 5) becomes (0,
    // 0, 1).
    Cast cast{origin, direction / length, maxDistance, layerMask, std::nullopt, nullptr};
    for (const Ref<SceneObject>& root : engine->Roots())
        if (root) cast.Visit(*root);
    if (!cast.best) return false;
    hit.distance = cast.best->distance;
    hit.normal = cast.best->normal;
    hit.point = cast.origin + cast.direction * cast.best->distance;
    hit.collider = Ref<Collider>(const_cast<Collider*>(cast.bestCollider));
    return true;
}

}  // namespace Vela::Engine
