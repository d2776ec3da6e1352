#pragma once
// What draws an object outside the UI (meshes, particles, trails). Headless: it records the state
// the drawing would use. `sortingOrder` places it among the renderers and canvases of its sorting
// layer: higher is drawn later, in front.
//
// While enabled (and its object active) a renderer takes part in the engine's visibility pass
// (RenderWorld.h): its local bounds, a box of `boundsCenter` and `boundsSize` in the object's
// space, are tested against every enabled camera once per frame. `IsVisible()` is the result.
// `WorldBounds()` is that box in world space: the axis-aligned box around its eight corners.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Vela::Engine {

// An axis-aligned box.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
    glm::vec3 Min() const { return center - size * 0.5f; }
    glm::vec3 Max() const { return center + size * 0.5f; }
};

class Renderer : public Component {
public:
    static constexpr std::string_view kTypeName = "Renderer";

    int sortingOrder = 0;
    glm::vec3 boundsCenter{0.0f};
    glm::vec3 boundsSize{1.0f};

    Bounds WorldBounds() const;

    // Seen by at least one camera at the last visibility pass.
    bool IsVisible() const { return m_visibility == Visibility::Visible; }
    // False until a visibility pass has judged the renderer since it was last enabled.
    bool VisibilityKnown() const { return m_visibility != Visibility::Unknown; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderWorld;
    enum class Visibility { Unknown, Visible, Hidden };
    Visibility m_visibility = Visibility::Unknown;
    bool m_leftWhileVisible = false;  // disabled while visible; the pass still owes the hook
    int m_worldSlot = -1;             // position in the render world's list, -1 when absent
};

}  // namespace Vela::Engine
