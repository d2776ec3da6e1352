#include "engine/ui/GraphicHitList.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {
namespace {

bool Inside(glm::vec2 local, const Rect& r, glm::vec4 padding) {
    return local.x >= r.x - padding.x && local.y >= r.y - padding.y && local.x <= r.x + r.width + padding.z &&
           local.y <= r.y + r.height + padding.w;
}

}  // namespace

GraphicHitList::Area GraphicHitList::AreaOf(const RectTransform& rect, const Rect& own) {
    // Only the plane's x/y matter: the 2D part of the world matrix, inverted once here.
    const glm::mat4& world = rect.GetTransform().LocalToWorldMatrix();
    const glm::mat2 linear{glm::vec2(world[0]), glm::vec2(world[1])};
    const float det = glm::determinant(linear);
    Area area;
    area.rect = own;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return area;
    area.inverse = glm::inverse(linear);
    area.origin = glm::vec2(world[3]);
    area.valid = true;
    return area;
}

void GraphicHitList::Rebuild(const Canvas& canvas) {
    m_entries.clear();
    m_masks.clear();
    m_groups.clear();
    m_sorts.clear();
    m_depth = 0;
    Ref<RectTransform> rect = canvas.Owner().GetComponent<RectTransform>();
    Visit(canvas.Owner(), Scope{}, true, rect ? rect->ParentRect() : Rect{});
    m_version = canvas.Owner().GetEngine().SceneVersion();
    m_builtFor = &canvas;
}

void GraphicHitList::Visit(const SceneObject& object, Scope scope, bool root, const Rect& parentRect) {
    if (!object.ActiveSelf()) return;
    const RectTransform* rect = nullptr;
    bool masks = false;
    object.ForEachComponent<Component>([&](Component& c) {
        const TypeInfo& type = c.Type();
        if (!rect && type.IsA(TypeOf<RectTransform>())) {
            rect = &static_cast<const RectTransform&>(c);
        } else if (type.IsA(TypeOf<RectMask>()) || type.IsA(TypeOf<Mask>())) {
            masks = masks || c.Enabled();
        } else if (type.IsA(TypeOf<CanvasGroup>()) && c.Enabled()) {
            m_groups.push_back({&static_cast<const CanvasGroup&>(c), scope.group});
            scope.group = static_cast<int>(m_groups.size()) - 1;
        } else if (!root && type.IsA(TypeOf<Canvas>()) && c.Enabled()) {
            m_sorts.push_back({&static_cast<const Canvas&>(c), scope.sort});
            scope.sort = static_cast<int>(m_sorts.size()) - 1;
        }
    });
    // The rectangle from the parent's: nothing asks its way up the hierarchy.
    const Rect own = rect ? rect->RectFor(parentRect) : Rect{};
    Area area;
    if (rect) area = AreaOf(*rect, own);
    // A mask clips hits of everything under it, itself included, to its rectangle.
    if (masks && rect) {
        m_masks.push_back({area, scope.mask});
        scope.mask = static_cast<int>(m_masks.size()) - 1;
    }
    object.ForEachComponent<Graphic>([&](Graphic& graphic) {
        ++m_depth;
        if (rect) m_entries.push_back({area, &graphic, object.Id(), m_depth, scope.mask, scope.group, scope.sort});
    });
    for (const Transform* child : object.GetTransform().Children()) Visit(child->Owner(), scope, false, own);
}

void GraphicHitList::Cast(const Canvas& canvas, glm::vec2 screenPoint, Ref<Component> module,
                          std::vector<RaycastResult>& results) {
    if (&canvas != m_builtFor || canvas.Owner().GetEngine().SceneVersion() != m_version) Rebuild(canvas);
    const glm::vec2 point = screenPoint - ViewportOrigin(canvas.RenderCamera());

    // Groups above the canvas count too.
    bool blockedAbove = false;
    if (Ref<SceneObject> parent = canvas.Owner().Parent()) blockedAbove = !CanvasGroup::BlocksRaycasts(*parent);
    m_blocked.resize(m_groups.size());
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const CanvasGroup& group = *m_groups[i].group;
        const bool above = m_groups[i].parent < 0 ? blockedAbove : m_blocked[m_groups[i].parent];
        m_blocked[i] = group.ignoreParentGroups ? !group.blocksRaycasts : above || !group.blocksRaycasts;
    }
    const int rootOrder = canvas.EffectiveSortingOrder();
    m_sortingOrder.resize(m_sorts.size());
    for (size_t i = 0; i < m_sorts.size(); ++i) {
        const Canvas& nested = *m_sorts[i].canvas;
        m_sortingOrder[i] = nested.overrideSorting ? nested.sortingOrder
                            : m_sorts[i].parent < 0 ? rootOrder
                                                    : m_sortingOrder[m_sorts[i].parent];
    }
    m_insideMask.resize(m_masks.size());
    for (size_t i = 0; i < m_masks.size(); ++i) {
        const Area& area = m_masks[i].area;
        const bool above = m_masks[i].parent < 0 || m_insideMask[m_masks[i].parent];
        m_insideMask[i] = above && area.valid && Inside(area.inverse * (point - area.origin), area.rect, glm::vec4(0.0f));
    }

    for (const Entry& entry : m_entries) {
        const Area& area = entry.area;
        if (!area.valid || (entry.mask >= 0 && !m_insideMask[entry.mask])) continue;
        if (entry.group < 0 ? blockedAbove : m_blocked[entry.group]) continue;
        const Graphic& graphic = *entry.graphic;
        if (!graphic.raycastTarget || !graphic.IsActiveAndEnabled()) continue;
        if (!Inside(area.inverse * (point - area.origin), area.rect, graphic.raycastPadding)) continue;
        RaycastResult hit;
        hit.gameObject = Ref<SceneObject>::FromId(entry.object);
        hit.module = module;
        hit.sortingOrder = entry.sort < 0 ? rootOrder : m_sortingOrder[entry.sort];
        hit.depth = entry.depth;
        hit.screenPosition = screenPoint;
        results.push_back(hit);
    }
}

}  // namespace Vela::Engine
