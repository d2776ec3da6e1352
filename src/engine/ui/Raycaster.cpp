/*
 * Enabling a ray caster registers it with the engine's UI system and disabling it takes it off
 * again. The casts look up the canvas or camera on their own object at each call and add no hits
 * when it is absent.
 */
#include "engine/ui/Raycaster.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {

void Raycaster::OnEnable() { Owner().GetEngine().Ui().AddRaycaster(*this); }
void Raycaster::OnDisable() { Owner().GetEngine().Ui().RemoveRaycaster(*this); }

int GraphicRaycaster::SortOrder() const {
    // Without a canvas the order is 0, as for the base caster.
    Ref<Canvas> canvas = Owner().GetComponent<Canvas>();
    return canvas ? canvas->EffectiveSortingOrder() : 0;
}

void GraphicRaycaster::Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
    Ref<Canvas> canvas = Owner().GetComponent<Canvas>();
    if (!canvas || !Owner().ActiveInHierarchy()) return;
    m_hits.Cast(*canvas, screenPoint, Ref<Component>(this), results);
}

void PhysicsRaycaster::Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
    Ref<Camera> camera = Owner().GetComponent<Camera>();
    if (!Hook || !camera) return;
    Hook(*camera, screenPoint, results);
}

}  // namespace Vela::Engine
