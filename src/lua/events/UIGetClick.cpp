/*
 * Polls mouse and touches each frame against graphics it has withdrawn from ray casts, and turns a
 * release after a hit into a click on the object's listener. OnEnable and OnDisable form a pair:
 * the first records the graphics it changes, the second restores exactly those.
 */
#include "lua/events/UIGetClick.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"

namespace Assets::Code::Scripts::Common {

using namespace Vela::Engine;

void UIGetClick::OnEnable() {
    for (const Ref<Graphic>& graphic : Owner().GetComponents<Graphic>()) {
        // Graphics that were already off are not recorded, so OnDisable will not switch them on.
        if (!graphic->raycastTarget) continue;
        graphic->raycastTarget = false;
        m_targets.push_back(graphic);
    }
    // Sampled afresh, since a value left from before a disable could look like a release in the
    // first update.
    m_mouseWasDown = Input::MouseButton(0);
}

void UIGetClick::OnDisable() {
    for (const Ref<Graphic>& graphic : m_targets)
        if (graphic) graphic->raycastTarget = true;
    m_targets.clear();
}

bool UIGetClick::Tested(glm::vec2 point) const {
    for (const Ref<Graphic>& graphic : m_targets)
        if (graphic && graphic->IsActiveAndEnabled() && graphic->HitsScreenPoint(point)) return true;
    return false;
}

bool UIGetClick::PrimaryReleased() {
    const bool down = Input::MouseButton(0);
    const bool released = m_mouseWasDown && !down;
    m_mouseWasDown = down;
    const std::vector<Touch>& touches = Input::Touches();
    return released || (!touches.empty() && touches.front().phase == TouchPhase::Ended);
}

void UIGetClick::OnUpdate() {
    if (!listener) listener = Owner().GetComponent<LuaClickEventListener>();
    // The event system casts the mouse every frame and each touch while it lasts.
    if (Input::MousePresent() && Tested(Input::MousePosition())) isClickDown = true;
    for (const Touch& touch : Input::Touches())
        if (Tested(touch.position)) isClickDown = true;
    // PrimaryReleased must be called first: it records the button state for the next frame, and
    // short-circuiting would otherwise skip that.
    if (!PrimaryReleased() || !isClickDown) return;
    isClickDown = false;
    if (listener) listener->OnClick(nullptr);
}

}  // namespace Assets::Code::Scripts::Common
