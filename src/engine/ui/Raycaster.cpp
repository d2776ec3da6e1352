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

// One pass over a canvas's tree. What depends on the objects above (the sorting order of the
// nearest canvas, whether a group stops ray casts) is carried down, so no graphic looks upwards.
struct Walk {
    glm::vec2 point;
    const Camera* camera;
    Ref<Component> module;
    std::vector<RaycastResult>& results;
    int depth = 0;

    void Visit(SceneObject& object, int sortingOrder, bool blocked, bool root, const Rect& parentRect) {
        if (!object.ActiveSelf()) return;
        bool masks = false;
        const RectTransform* rect = nullptr;
        object.ForEachComponent<Component>([&](Component& c) {
            const TypeInfo& type = c.Type();
            if (!rect && type.IsA(TypeOf<RectTransform>())) {
                rect = &static_cast<const RectTransform&>(c);
            } else if (type.IsA(TypeOf<RectMask>()) || type.IsA(TypeOf<Mask>())) {
                masks = masks || c.Enabled();
            } else if (type.IsA(TypeOf<CanvasGroup>()) && c.Enabled()) {
                const auto& group = static_cast<const CanvasGroup&>(c);
                blocked = group.ignoreParentGroups ? !group.blocksRaycasts : blocked || !group.blocksRaycasts;
            } else if (!root && type.IsA(TypeOf<Canvas>()) && c.Enabled()) {
                const auto& canvas = static_cast<const Canvas&>(c);
                if (canvas.overrideSorting) sortingOrder = canvas.sortingOrder;
            }
        });
        // The rectangle from the parent's: nothing asks its way up the hierarchy.
        const Rect own = rect ? rect->RectFor(parentRect) : Rect{};
        // A mask clips hits of everything under it to its rectangle.
        if (masks && rect) {
            glm::vec2 local;
            if (!RectTransform::ScreenPointToLocalPointInRectangle(*rect, point, camera, local) || local.x < own.x ||
                local.y < own.y || local.x > own.x + own.width || local.y > own.y + own.height)
                return;
        }
        object.ForEachComponent<Graphic>([&](Graphic& graphic) {
            ++depth;
            if (blocked || !rect || !graphic.IsActiveAndEnabled() || !graphic.raycastTarget ||
                !graphic.HitsScreenPoint(point, camera, *rect, own))
                return;
            RaycastResult hit;
            hit.gameObject = object.Self();
            hit.module = module;
            hit.sortingOrder = sortingOrder;
            hit.depth = depth;
            hit.screenPosition = point;
            results.push_back(hit);
        });
        for (Transform* child : object.GetTransform().Children()) Visit(child->Owner(), sortingOrder, blocked, false, own);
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
    // Groups above the canvas count too.
    bool blocked = false;
    if (Ref<SceneObject> parent = Owner().Parent()) blocked = !CanvasGroup::BlocksRaycasts(*parent);
    Ref<RectTransform> rect = Owner().GetComponent<RectTransform>();
    walk.Visit(Owner(), canvas->EffectiveSortingOrder(), blocked, true, rect ? rect->ParentRect() : Rect{});
}

void PhysicsRaycaster::Raycast(glm::vec2 screenPoint, std::vector<RaycastResult>& results) {
    Ref<Camera> camera = Owner().GetComponent<Camera>();
    if (!Hook || !camera) return;
    Hook(*camera, screenPoint, results);
}

}  // namespace Vela::Engine
