#pragma once
// What a layout pass walks in one hierarchy: every active rectangle in pre-order with its parent,
// its layout components and its child rectangles, and the few objects whose components lay out
// (groups, fitters) in a list of their own. Finding them costs a walk over every object and
// component; the plan keeps what the walk found while the engine's hierarchy version stands still
// (nothing added, removed, re-parented, activated or deactivated), so a pass after a mere value
// change goes straight to the sizes.
//
// The plan also keeps what the last pass found (each plain node's sizes, whether its element ignores
// layout, what its group asked of its rectangle), so a pass after a change to a few rectangles
// (`MarkChanged`) reads afresh only those, lays out only the groups the change reaches and writes
// only the rectangles whose place or size moved. A pass over a plan just built reads everything.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

class Canvas;
class RectTransform;
class SceneObject;
class Transform;

// What a group's placing of a child along an axis gives its rectangle: `position` from the
// parent's upper-left corner (right and down), and `size` (negative: keep the size).
struct ChildPlacement {
    float size, position;
};
// The axis is a template argument where a loop places many children: an axis known at compile
// time indexes the fields without a branch.
template <int Axis>
inline ChildPlacement ChildPlacementAlongAxis(const RectTransform& child, float position, float size = -1) {
    // Huge (finite) template values can overflow the groups' sums; what is not a number is not
    // written into a rectangle, where every later position would turn to NaN with it.
    const float used = size >= 0 && std::isfinite(size) ? size : child.sizeDelta[Axis];
    const float placed =
        Axis == 0 ? position + used * child.pivot[Axis] : -position - used * (1.0f - child.pivot[Axis]);
    return {used, std::isfinite(placed) ? placed : 0.0f};
}
inline ChildPlacement ChildPlacementAlongAxis(const RectTransform& child, int axis, float position, float size = -1) {
    return axis == 0 ? ChildPlacementAlongAxis<0>(child, position, size)
                     : ChildPlacementAlongAxis<1>(child, position, size);
}
// Sets a child's rectangle along an axis so; what it wrote.
template <int Axis>
inline ChildPlacement SetChildAlongAxis(RectTransform& child, float position, float size = -1) {
    const ChildPlacement placed = ChildPlacementAlongAxis<Axis>(child, position, size);
    // Placed from the parent's upper-left corner, as the groups count.
    child.anchorMin[Axis] = child.anchorMax[Axis] = LayoutGroupAnchor(Axis);
    child.sizeDelta[Axis] = placed.size;
    child.anchoredPosition[Axis] = placed.position;
    return placed;
}

class LayoutPlan {
public:
    struct Node {
        RectTransform* rect;
        int parent;  // the node of the parent object's rectangle; -1: the parent has none
        std::uint32_t firstBehaviour, endBehaviour;
        std::uint32_t firstController, endController;  // the behaviours that lay out
        std::uint32_t firstChild, endChild;            // into the child list
        std::uint32_t endSubtree;                      // nodes after this one's subtree start here
        bool hasCanvas;                                // a canvas may place this rectangle itself
    };
    struct Behaviour {
        LayoutBehaviour* component;
        int priority;
        const LayoutElement* element;  // the same component when it is a layout element
    };

    // Walks `root`'s hierarchy; an inactive root gives an empty plan.
    void Build(SceneObject& root);
    std::uint64_t BuiltAt() const { return m_builtAt; }

    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<Behaviour>& Behaviours() const { return m_behaviours; }
    // The layout-controlling behaviours (`ControlsLayout`), grouped by node, and the nodes that
    // have any, in pre-order.
    const std::vector<LayoutBehaviour*>& Controllers() const { return m_controllers; }
    const std::vector<int>& ControlledNodes() const { return m_controlledNodes; }
    RectTransform& Rect(int node) const { return *m_nodes[static_cast<std::size_t>(node)].rect; }
    int ChildAt(std::uint32_t index) const { return m_children[index]; }

    // The sizes of a node's rectangle along `axis`, as `GetLayoutSizes` gives them; a node
    // without layout controllers answers from what the plan kept.
    LayoutSizes Sizes(int node, int axis) const {
        const Node& n = m_nodes[static_cast<std::size_t>(node)];
        if (n.firstController == n.endController) {
            Kept& kept = m_kept[static_cast<std::size_t>(node)];
            if (!kept.known) Remember(node);
            return kept.sizes[axis];
        }
        return Vote(node, axis);
    }
    LayoutSizes Vote(int node, int axis) const {
        LayoutSizeVote vote;
        const Node& n = m_nodes[static_cast<std::size_t>(node)];
        for (std::uint32_t k = n.firstBehaviour; k < n.endBehaviour; ++k)
            vote.Add(*m_behaviours[k].component, m_behaviours[k].priority, axis);
        return vote.Result();
    }
    // The child nodes a group on `node` places, in sibling order: all but those whose enabled
    // layout element ignores layout.
    void LayoutChildren(int node, std::vector<int>& children) const;

    // What a pass does with the plan. `StartPass` clears the marks; `MarkChanged` says a node's
    // rectangle or layout values changed since the last pass (false: the plan does not hold it).
    void StartPass(bool everything);
    bool MarkChanged(const RectTransform& rect);
    // The nodes marked this pass, in the order they were.
    const std::vector<int>& ChangedNodes() const { return m_changed; }
    bool Everything() const { return m_everything; }
    // Which pass this is, for components keeping what they found within one pass.
    std::uint64_t PassSerial() const { return m_pass; }
    // Places a child along an axis as `SetChildAlongAxis` does, unless the group asked the same of
    // it last pass and nothing else changed it since. Its transform is placed when next read.
    class ChildPlacer;
    ChildPlacer Placer() const;
    void PlaceChild(int node, int axis, float position, float size = -1) const;

    // Per-pass marks, by node.
    enum Mark : std::uint16_t {
        kChanged = 1,          // marked, or its values read afresh
        kChildChanged0 = 2,    // a child's sizes along x (or which children are laid out) changed
        kChildChanged1 = 4,
        kResized0 = 8,         // its own size along x changed during the pass
        kResized1 = 16,
        kRecalculated0 = 64,   // its controllers worked out their sizes along x this pass
        kRecalculated1 = 128,
        kReplace0 = 256,       // a child was changed by something else along x: its group places it again
        kReplace1 = 512,
    };
    std::uint16_t Marks(int node) const { return m_marks[static_cast<std::size_t>(node)]; }
    void AddMarks(int node, std::uint16_t marks) const { m_marks[static_cast<std::size_t>(node)] |= marks; }
    // The sizes a controlled node reported last pass, to see whether its parent must look again.
    LayoutSizes& ReportedSizes(int node, int axis) const {
        return m_reported[static_cast<std::size_t>(node)].sizes[axis];
    }
    // Marks a node and every controlled node under it as resized along `axis`.
    void MarkResized(int node, int axis) const;

private:
    // What the pass keeps per node, each in an array of its own: a group placing a long list
    // reads and writes only the last two.
    struct Kept {
        LayoutSizes sizes[2];
        bool known = false;
        bool ignored = false;
    };
    struct Reported {
        LayoutSizes sizes[2] = {{NAN, NAN, NAN}, {NAN, NAN, NAN}};
    };
    // What the parent's group last asked (position and size per axis; NaN: nothing yet), and the
    // size and anchored position that left (its anchors are the group's, the same for all).
    // Per axis; what was asked is compared bit for bit (asking the same gives the same rectangle,
    // whatever the numbers), and "nothing yet" is a bit pattern no arithmetic makes. The position
    // written is not kept: what the ask gives with the rectangle's pivot now is compared instead,
    // so a pivot set since is seen too.
    struct AxisPlacement {
        float askedPosition = kNothingAsked, askedSize = kNothingAsked;
        float wroteSize = NAN;
        bool AskedAnything() const { return std::bit_cast<std::uint32_t>(askedPosition) != std::bit_cast<std::uint32_t>(kNothingAsked); }
        std::uint64_t Asked() const { return std::bit_cast<std::uint64_t>(std::array{askedPosition, askedSize}); }
    };
    static constexpr float kNothingAsked = std::bit_cast<float>(0x7fa00000u);  // a signalling NaN
    struct Placement {
        AxisPlacement axes[2];
    };
    // Reads a node's sizes and ignore flag afresh; which axes (bit 0: x, bit 1: y) differ from
    // what was kept.
    int Remember(int node) const;
    bool Ignored(int node) const;

    std::vector<Node> m_nodes;
    std::vector<Behaviour> m_behaviours;
    std::vector<LayoutBehaviour*> m_controllers;
    std::vector<int> m_controlledNodes;
    std::vector<int> m_children;
    std::uint64_t m_builtAt = ~std::uint64_t{0};
    // Kept between passes and marked within one; the pass's reads fill them in.
    mutable std::vector<Kept> m_kept;
    mutable std::vector<Reported> m_reported;
    mutable std::vector<Placement> m_placements;
    std::vector<RectTransform*> m_rects;  // each node's, densely
    mutable std::vector<std::uint16_t> m_marks;
    std::vector<int> m_changed;
    bool m_everything = true;
    std::uint64_t m_serial = 0;  // which plan a rectangle's note names
    std::uint64_t m_pass = 0;
};

// Places children along an axis as `SetChildAlongAxis` does, unless their group asked the same
// of them last pass and nothing else changed them since; their transforms are placed when next
// read. It holds the plan's arrays as plain pointers, so that a group's loop over a long list
// keeps them in registers (stores into rectangles could otherwise be any of them).
class LayoutPlan::ChildPlacer {
public:
    template <int Axis>
    [[gnu::always_inline]] void Place(int node, float position, float size = -1) const {
        AxisPlacement& kept = m_placements[node].axes[Axis];
        // Most children of a long group are asked what they were asked last pass.
        const std::uint64_t asked = std::bit_cast<std::uint64_t>(std::array{position, size});
        if (!m_everything && kept.Asked() == asked) return;
        kept.askedPosition = position;
        kept.askedSize = size;
        RectTransform& rect = *m_rects[node];
        const float before = rect.sizeDelta[Axis];
        const ChildPlacement placed = SetChildAlongAxis<Axis>(rect, position, size);
        rect.OwePlacement();
        kept.wroteSize = placed.size;
        if (placed.size != before) [[unlikely]]
            m_plan->MarkResized(node, Axis);
    }
    void Place(int node, int axis, float position, float size = -1) const {
        if (axis == 0)
            Place<0>(node, position, size);
        else
            Place<1>(node, position, size);
    }

private:
    friend class LayoutPlan;
    const LayoutPlan* m_plan;
    RectTransform* const* m_rects;
    Placement* m_placements;
    bool m_everything;
};

inline LayoutPlan::ChildPlacer LayoutPlan::Placer() const {
    ChildPlacer placer;
    placer.m_plan = this;
    placer.m_rects = m_rects.data();
    placer.m_placements = m_placements.data();
    placer.m_everything = m_everything;
    return placer;
}

inline void LayoutPlan::PlaceChild(int node, int axis, float position, float size) const {
    Placer().Place(node, axis, position, size);
}

// What a layout component is handed by the pass: the plan and its own object's node in it.
struct LayoutContext {
    const LayoutPlan& plan;
    int node;
};

}  // namespace Vela::Engine
