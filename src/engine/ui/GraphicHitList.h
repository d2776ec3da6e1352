#pragma once
// A graphic ray caster's flat picture of its canvas: every graphic that ray casts hit, with the
// plane-to-rectangle map of its object and its padded hit area, and the masks, groups and nested
// canvases above it as small trees. It is rebuilt only when the canvas's hierarchy changed (moved,
// added, removed, enabled, disabled, a graphic's ray-cast target or padding set), not when another
// hierarchy did, so a cast over an unchanged canvas is one tight loop over the list. Group and
// sorting flags, a few nodes, are read at cast time.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

class Canvas;
class CanvasGroup;
class SceneObject;

class GraphicHitList {
public:
    // Appends the hits of `canvas`'s graphics at `screenPoint`, in drawing order.
    void Cast(const Canvas& canvas, glm::vec2 screenPoint, Ref<Component> module, std::vector<RaycastResult>& results);
    std::uint64_t Builds() const { return m_builds; }

private:
    // Maps a point of the canvas plane into an object's rectangle space.
    struct Area {
        glm::mat2 inverse{1.0f};
        glm::vec2 origin{0.0f};
        glm::vec2 min{0.0f}, max{0.0f};  // the hit area in the object's rectangle space
        glm::vec2 planeMin{0.0f}, planeMax{0.0f};  // its bounds on the canvas plane
        bool valid = false;
        bool Contains(glm::vec2 point) const {
            const glm::vec2 local = inverse * (point - origin);
            return valid && local.x >= min.x && local.y >= min.y && local.x <= max.x && local.y <= max.y;
        }
    };
    struct MaskNode {
        Area area;
        int parent;
    };
    struct GroupNode {
        const CanvasGroup* group;
        int parent;
    };
    struct SortNode {
        const Canvas* canvas;
        int parent;
    };
    struct Entry {
        Area area;
        ObjectId object;
        int depth, mask, group, sort;
    };
    struct Scope {
        int mask = -1, group = -1, sort = -1;
    };

    void Rebuild(const Canvas& canvas);
    void Visit(const SceneObject& object, Scope scope, bool root, const Rect& parentRect);
    static Area AreaOf(const RectTransform& rect, const Rect& own, glm::vec4 padding);

    std::uint64_t m_version = ~std::uint64_t{0};
    const Canvas* m_builtFor = nullptr;
    std::uint64_t m_builds = 0;
    // The entries' plane bounds apart from the rest: the cast's loop reads only these until one
    // holds the point.
    struct Bounds {
        glm::vec2 min, max;
    };
    std::vector<Bounds> m_bounds;
    std::vector<Entry> m_entries;
    std::vector<MaskNode> m_masks;
    std::vector<GroupNode> m_groups;
    std::vector<SortNode> m_sorts;
    int m_depth = 0;
    // Per cast: each node's answer, parents first.
    std::vector<char> m_insideMask, m_blocked;
    std::vector<int> m_sortingOrder;
};

}  // namespace Vela::Engine
