#include "engine/ui/Raycaster.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {
namespace {

struct Walk {
    glm::vec2 point;
    const Camera* camera;
    Ref<Component> module;
    std::vector<RaycastResult>& results;
    int depth = 0;

    void Visit(SceneObject& object) {
        if (!object.ActiveSelf()) return;
        Ref<RectTransform> rect = object.GetComponent<RectTransform>();
        // A mask clips hits of everything under it to its rectangle.
        const bool masks = (object.GetComponent<RectMask>() && object.GetComponent<RectMask>()->Enabled()) ||
                           (object.GetComponent<Mask>() && object.GetComponent<Mask>()->Enabled());
        if (masks && rect && !RectTransform::RectangleContainsScreenPoint(*rect, point, camera)) return;
        for (const Ref<Graphic>& graphic : object.GetComponents<Graphic>()) {
            ++depth;
            if (!graphic->IsActiveAndEnabled() || !graphic->raycastTarget) continue;
            if (!CanvasGroup::BlocksRaycasts(object) || !graphic->HitsScreenPoint(point)) continue;
            RaycastResult hit;
            hit.gameObject = object.Self();
            hit.module = module;
            Ref<Canvas> canvas = graphic->GetCanvas();
            hit.sortingOrder = canvas ? canvas->EffectiveSortingOrder() : 0;
            hit.depth = depth;
            hit.screenPosition = point;
            results.push_back(hit);
        }
        for (const Ref<SceneObject>& child : object.Children()) Visit(*child);
    }
};

}  // namespace

void Raycaster::OnEnable() { Owner().GetEngine().Ui().AddRaycaster(*this); }
void Raycaster::OnDisable() { Owner().GetEngine().Ui().RemoveRaycaster(*this); }

int GraphicRaycaster::SortOrder() const {
    Ref<Canvas> canvas = Owner().GetComponent<Canvas>();
    return canvas ? canvas->EffectiveSortingOrder() : 0;
}

void GraphicRaycaster::Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
    Ref<Canvas> canvas = Owner().GetComponent<Canvas>();
    if (!canvas || !Owner().ActiveInHierarchy()) return;
    Walk walk{screenPoint, canvas->RenderCamera(), Ref<Component>(this), results};
    walk.Visit(Owner());
}

void PhysicsRaycaster::Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
    Ref<Camera> camera = Owner().GetComponent<Camera>();
    if (!Hook || !camera) return;
    Hook(*camera, screenPoint, results);
}

}  // namespace Vela::Engine
