/*
 * Finds the graphics of a canvas under a screen point. A cast walks the hierarchy again only if
 * the canvas or its tree version differs from the last build. The walk flattens the tree into
 * matching bounds and entries, plus mask, group and sort nodes that name their parent by index, -1
 * for none. The cast then settles each node's state once, parents first, and tests the entries
 * against the point.
 */
#include "engine/ui/GraphicHitList.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {
// Positive padding grows the rectangle at low x, low y, high x and high y in turn. With own at (0,
// 0) sized 100 by 50 and padding (10, 0, 20, 5), min is (-10, 0) and max is (120, 55).
GraphicHitList::Area GraphicHitList::AreaOf(const RectTransform& rect, const Rect& own, glm::vec4 padding) {
    // Only the plane's x/y matter: the 2D part of the world matrix, inverted once here.
    const glm::mat4& world = rect.GetTransform().LocalToWorldMatrix();
    const glm::mat2 linear{glm::vec2(world[0]), glm::vec2(world[1])};
    const float det = glm::determinant(linear);
    Area area;
    area.min = {own.x - padding.x, own.y - padding.y};
    area.max = {own.x + own.width + padding.z, own.y + own.height + padding.w};
    // A rectangle scaled to nothing on an axis has no inverse; valid stays false, so Contains
    // turns down every point.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return area;
    area.inverse = glm::inverse(linear);
    area.origin = glm::vec2(world[3]);
    area.valid = true;
    area.planeMin = area.planeMax = area.origin + linear * area.min;
    // The bounds need all four corners: a 2 by 2 square around the origin turned by 45 degrees
    // spans about -1.41 to 1.41 on both axes, which two opposite corners alone would miss.
    for (const glm::vec2 corner : {glm::vec2(area.min.x, area.max.y), area.max, glm::vec2(area.max.x, area.min.y)}) {
        const glm::vec2 onPlane = area.origin + linear * corner;
        area.planeMin = glm::min(area.planeMin, onPlane);
        area.planeMax = glm::max(area.planeMax, onPlane);
    }
    return area;
}

void GraphicHitList::Rebuild(const Canvas& canvas) {
    m_entries.clear();
    m_bounds.clear();
    m_masks.clear();
    m_groups.clear();
    m_sorts.clear();
    m_depth = 0;
    Ref<RectTransform> rect = canvas.Owner().GetComponent<RectTransform>();
    Visit(canvas.Owner(), Scope{}, true, rect ? rect->ParentRect() : Rect{});
    m_version = canvas.Owner().GetEngine().TreeVersion(canvas.Owner());
    m_builtFor = &canvas;
    ++m_builds;
}

// Scope is taken by value, so what an object adds reaches its own subtree and not its siblings.
// Nodes are appended before the children are visited, so a parent's index is lower than its
// child's; the single forward passes in Cast depend on that.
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
            // Two groups on one object chain in component order. The raw pointer is read again at
            // each cast, so the tree version has to change before such a component goes away.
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
    if (rect) area = AreaOf(*rect, own, glm::vec4(0.0f));
    // A mask clips hits of everything under it, itself included, to its rectangle.
    if (masks && rect) {
        m_masks.push_back({area, scope.mask});
        scope.mask = static_cast<int>(m_masks.size()) - 1;
    }
    // Graphics that are off or no ray-cast target still count for the depth of those after them.
    object.ForEachComponent<Graphic>([&](Graphic& graphic) {
        ++m_depth;
        if (!rect || !graphic.RaycastTarget() || !graphic.IsActiveAndEnabled()) return;
        const glm::vec4 padding = graphic.RaycastPadding();
        Area hitArea = area;
        // Padding changes only the graphic's own hit area; the mask node keeps the unpadded
        // rectangle.
        if (padding != glm::vec4(0.0f)) hitArea = AreaOf(*rect, own, padding);
        if (!hitArea.valid) return;  // a flattened rectangle hits nothing
        // Both vectors grow together, because Cast uses one index for the two.
        m_bounds.push_back({hitArea.planeMin, hitArea.planeMax});
        m_entries.push_back({hitArea, object.Id(), m_depth, scope.mask, scope.group, scope.sort});
    });
    for (const Transform* child : object.GetTransform().Children()) Visit(child->Owner(), scope, false, own);
}

void GraphicHitList::Cast(const Canvas& canvas, glm::vec2 screenPoint, Ref<Component> module,
                          std::vector<RaycastResult>& results) {
    if (&canvas != m_builtFor || canvas.Owner().GetEngine().TreeVersion(canvas.Owner()) != m_version)
        Rebuild(canvas);
    const glm::vec2 point = screenPoint - ViewportOrigin(canvas.RenderCamera());

    // Groups above the canvas count too.
    bool blockedAbove = false;
    if (Ref<SceneObject> parent = canvas.Owner().Parent()) blockedAbove = !CanvasGroup::BlocksRaycasts(*parent);
    m_blocked.resize(m_groups.size());
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const CanvasGroup& group = *m_groups[i].group;
        const bool above = m_groups[i].parent < 0 ? blockedAbove : m_blocked[m_groups[i].parent];
        // A group that ignores its parents goes by its own flag alone, so it can take hits again
        // beneath a group that lets them through.
        m_blocked[i] = group.ignoreParentGroups ? !group.blocksRaycasts : above || !group.blocksRaycasts;
    }
    const int rootOrder = canvas.EffectiveSortingOrder();
    m_sortingOrder.resize(m_sorts.size());
    for (size_t i = 0; i < m_sorts.size(); ++i) {
        const Canvas& nested = *m_sorts[i].canvas;
        // The nearest canvas that overrides sorting decides: a plain canvas inside one that
        // overrides to 5 also gets 5.
        m_sortingOrder[i] = nested.overrideSorting ? nested.sortingOrder
                            : m_sorts[i].parent < 0 ? rootOrder
                                                    : m_sortingOrder[m_sorts[i].parent];
    }
    m_insideMask.resize(m_masks.size());
    for (size_t i = 0; i < m_masks.size(); ++i) {
        const bool above = m_masks[i].parent < 0 || m_insideMask[m_masks[i].parent];
        m_insideMask[i] = above && m_masks[i].area.Contains(point);
    }

    // Sizes and data read once: pushing results could alias them for the compiler otherwise.
    const Bounds* const bounds = m_bounds.data();
    const size_t count = m_bounds.size();
    for (size_t i = 0; i < count; ++i) {
        const Bounds& box = bounds[i];
        // Edges count as inside. The box is only a quick rejection: a point in the corner of a
        // turned rectangle's box passes here and fails the exact test below.
        if (point.x < box.min.x || point.y < box.min.y || point.x > box.max.x || point.y > box.max.y) continue;
        const Entry& entry = m_entries[i];
        if (!entry.area.Contains(point)) continue;
        if (entry.mask >= 0 && !m_insideMask[entry.mask]) continue;
        if (entry.group < 0 ? blockedAbove : m_blocked[entry.group]) continue;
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
