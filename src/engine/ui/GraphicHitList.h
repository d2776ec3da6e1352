#pragma once
// A graphic ray caster's flat picture of its canvas: every graphic with the plane-to-rectangle map
// of its object, and the masks, groups and nested canvases above it as small trees. It is rebuilt
// only when the engine's scene version moved (something was moved, added, removed, enabled or
// disabled), so a cast over an unchanged canvas is one tight loop. What scripts may change without
// the engine noticing — ray-cast targets, padding, group and sorting flags — is read at cast time.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

class Canvas;
class CanvasGroup;
class Graphic;
class SceneObject;

class GraphicHitList {
public:
    // Appends the hits of `canvas`'s graphics at `screenPoint`, in drawing order.
    void Cast(const Canvas& canvas, glm::vec2 screenPoint, Ref<Component> module, std::vector<RaycastResult>& results);

private:
    // Maps a point of the canvas plane into an object's rectangle space.
    struct Area {
        glm::mat2 inverse{1.0f};
        glm::vec2 origin{0.0f};
        Rect rect;
        bool valid = false;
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
        const Graphic* graphic;
        ObjectId object;
        int depth, mask, group, sort;
    };
    struct Scope {
        int mask = -1, group = -1, sort = -1;
    };

    void Rebuild(const Canvas& canvas);
    void Visit(const SceneObject& object, Scope scope, bool root, const Rect& parentRect);
    static Area AreaOf(const RectTransform& rect, const Rect& own);

    std::uint64_t m_version = ~std::uint64_t{0};
    const Canvas* m_builtFor = nullptr;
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
