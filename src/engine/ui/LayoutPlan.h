#pragma once
// What a layout pass walks in one hierarchy: every active rectangle in pre-order with its parent,
// its layout components and its child rectangles, and the few objects whose components lay out
// (groups, fitters) in a list of their own. Finding them costs a walk over every object and
// component; the plan keeps what the walk found while the engine's hierarchy version stands still
// (nothing added, removed, re-parented, activated or deactivated), so a pass after a mere value
// change goes straight to the sizes. Values (sizes, flags, `ignoreLayout`, enabled states) are
// never kept: each pass reads them afresh.

#include <cstdint>
#include <vector>

#include "engine/ui/Layout.h"

namespace Vela::Engine {

class Canvas;
class RectTransform;
class SceneObject;

class LayoutPlan {
public:
    struct Node {
        RectTransform* rect;
        int parent;  // the node of the parent object's rectangle; -1: the parent has none
        std::uint32_t firstBehaviour, endBehaviour;
        std::uint32_t firstController, endController;  // the behaviours that lay out
        std::uint32_t firstChild, endChild;            // into the child list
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

    // The sizes of a node's rectangle along `axis`, as `GetLayoutSizes` gives them.
    LayoutSizes Sizes(int node, int axis) const {
        LayoutSizeVote vote;
        const Node& n = m_nodes[static_cast<std::size_t>(node)];
        for (std::uint32_t k = n.firstBehaviour; k < n.endBehaviour; ++k)
            vote.Add(*m_behaviours[k].component, m_behaviours[k].priority, axis);
        return vote.Result();
    }
    // The child nodes a group on `node` places, in sibling order: all but those whose enabled
    // layout element ignores layout.
    void LayoutChildren(int node, std::vector<int>& children) const;

private:
    std::vector<Node> m_nodes;
    std::vector<Behaviour> m_behaviours;
    std::vector<LayoutBehaviour*> m_controllers;
    std::vector<int> m_controlledNodes;
    std::vector<int> m_children;
    std::uint64_t m_builtAt = ~std::uint64_t{0};
};

// What a layout component is handed by the pass: the plan and its own object's node in it.
struct LayoutContext {
    const LayoutPlan& plan;
    int node;
};

}  // namespace Vela::Engine
