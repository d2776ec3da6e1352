#pragma once
// Ray casters find what is under a screen point. The graphic ray caster on a canvas tests the
// canvas's graphics; a physics ray caster on a camera hands the ray to a hook, so 3D objects can
// take pointer events once a physics service answers.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventData.h"
#include "engine/ui/GraphicHitList.h"

namespace Vela::Engine {

class Camera;

class Raycaster : public Component {
public:
    static constexpr std::string_view kTypeName = "Raycaster";
    // Appends this caster's hits at `screenPoint`.
    virtual void Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
        (void)screenPoint;
        (void)results;
    }
    // Its place among casters: higher sorting orders are in front.
    virtual int SortOrder() const { return 0; }

    void OnEnable() override;
    void OnDisable() override;
};

// Hits the graphics of its canvas that are ray-cast targets, inside every mask above them, not
// under a group that blocks ray casts, and under the point (padding included).
class GraphicRaycaster : public Raycaster {
public:
    static constexpr std::string_view kTypeName = "GraphicRaycaster";
    bool ignoreReversedGraphics = true;

    void Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) override;
    int SortOrder() const override;
    // How many times the canvas's hit list was built (a rebuild that was not needed shows here).
    std::uint64_t HitListBuilds() const { return m_hits.Builds(); }

private:
    GraphicHitList m_hits;
};

// Passes the pointer's ray to `Hook`; without a hook it finds nothing.
class PhysicsRaycaster : public Raycaster {
public:
    static constexpr std::string_view kTypeName = "PhysicsRaycaster";
    using HookFunction = std::function<void(const Camera&, glm::vec2 screenPoint, std::vector<RaycastResult>&)>;
    static inline HookFunction Hook;
    int eventMask = -1;

    void Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) override;
};

}  // namespace Vela::Engine
