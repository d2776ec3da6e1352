#include "engine/ui/LayoutPlan.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {
namespace {
std::uint64_t g_nextSerial = 1;

bool operator!=(const LayoutSizes& a, const LayoutSizes& b) {
    return a.min != b.min || a.preferred != b.preferred || a.flexible != b.flexible;
}
}  // namespace

void LayoutPlan::Build(SceneObject& root) {
    m_serial = g_nextSerial++;
    m_kept.clear();
    m_reported.clear();
    m_placements.clear();
    m_rects.clear();
    m_marks.clear();
    m_nodes.clear();
    m_behaviours.clear();
    m_controllers.clear();
    m_controlledNodes.clear();
    m_children.clear();
    m_builtAt = root.GetEngine().HierarchyVersion();
    if (!root.ActiveInHierarchy()) return;
    std::vector<std::pair<SceneObject*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        auto [object, parent] = stack.back();
        stack.pop_back();
        if (!object->ActiveSelf()) continue;
        RectTransform* rect = nullptr;
        object->ForEachComponent<RectTransform>([&](RectTransform& r) {
            if (!rect) rect = &r;
        });
        int below = -1;
        if (rect) {
            below = static_cast<int>(m_nodes.size());
            Node node{rect, parent, 0, 0, 0, 0, 0, 0, 0, false};
            rect->m_layoutPlan = m_serial;
            rect->m_layoutNode = below;
            node.firstBehaviour = static_cast<std::uint32_t>(m_behaviours.size());
            node.firstController = static_cast<std::uint32_t>(m_controllers.size());
            object->ForEachComponent<LayoutBehaviour>([&](LayoutBehaviour& b) {
                const bool element = b.Type().IsA(TypeOf<LayoutElement>());
                m_behaviours.push_back(
                    {&b, b.Priority(), element ? static_cast<const LayoutElement*>(&b) : nullptr});
                if (b.ControlsLayout()) m_controllers.push_back(&b);
            });
            node.endBehaviour = static_cast<std::uint32_t>(m_behaviours.size());
            node.endController = static_cast<std::uint32_t>(m_controllers.size());
            if (node.endController != node.firstController) m_controlledNodes.push_back(below);
            object->ForEachComponent<Canvas>([&](const Canvas&) { node.hasCanvas = true; });
            rect->m_hasCanvas = node.hasCanvas;
            // The object's first rectangle places it; when that one was destroyed, the one the
            // plan lays out now takes over.
            if (!object->GetTransform().Placer()) {
                object->GetTransform().SetPlacer(rect);
                rect->m_placesTransform = true;
            }
            m_nodes.push_back(node);
        }
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({&(*it)->Owner(), below});
    }
    // A subtree ends where the next node that is not under it starts (pre-order).
    for (std::size_t i = m_nodes.size(); i-- > 0;) {
        Node& node = m_nodes[i];
        if (node.endSubtree == 0) node.endSubtree = static_cast<std::uint32_t>(i + 1);
        if (node.parent >= 0) {
            Node& parent = m_nodes[static_cast<std::size_t>(node.parent)];
            parent.endSubtree = std::max(parent.endSubtree, node.endSubtree);
        }
    }
    m_kept.assign(m_nodes.size(), Kept{});
    m_reported.assign(m_nodes.size(), Reported{});
    m_placements.assign(m_nodes.size(), Placement{});
    for (const Node& node : m_nodes) m_rects.push_back(node.rect);
    m_marks.assign(m_nodes.size(), 0);
    // Child lists in one array: counted per parent, then filled in node order, which is sibling
    // order under each parent.
    std::vector<std::uint32_t> counts(m_nodes.size(), 0);
    for (const Node& node : m_nodes)
        if (node.parent >= 0) ++counts[static_cast<std::size_t>(node.parent)];
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i].firstChild = m_nodes[i].endChild = at;
        at += counts[i];
    }
    m_children.resize(at);
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (const int parent = m_nodes[i].parent; parent >= 0)
            m_children[m_nodes[static_cast<std::size_t>(parent)].endChild++] = static_cast<int>(i);
}

bool LayoutPlan::Ignored(int node) const {
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    for (std::uint32_t k = n.firstBehaviour; k < n.endBehaviour; ++k) {
        const Behaviour& behaviour = m_behaviours[k];
        if (behaviour.element && behaviour.element->IsActiveAndEnabled() && behaviour.element->ignoreLayout)
            return true;
    }
    return false;
}

int LayoutPlan::Remember(int node) const {
    Kept& kept = m_kept[static_cast<std::size_t>(node)];
    const LayoutSizes x = Vote(node, 0), y = Vote(node, 1);
    const bool ignored = Ignored(node);
    const bool all = !kept.known || ignored != kept.ignored;
    const int differs = (all || x != kept.sizes[0] ? 1 : 0) | (all || y != kept.sizes[1] ? 2 : 0);
    kept.sizes[0] = x;
    kept.sizes[1] = y;
    kept.ignored = ignored;
    kept.known = true;
    return differs;
}

void LayoutPlan::LayoutChildren(int node, std::vector<int>& children) const {
    children.clear();
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    for (std::uint32_t c = n.firstChild; c < n.endChild; ++c) {
        const int child = m_children[c];
        Kept& kept = m_kept[static_cast<std::size_t>(child)];
        if (!kept.known) Remember(child);
        if (!kept.ignored) children.push_back(child);
    }
}

void LayoutPlan::StartPass(bool everything) {
    m_everything = everything;
    // Unique across plans, so a component moved to another plan never mistakes a pass for its own.
    m_pass = g_nextSerial++;
    m_changed.clear();
    std::fill(m_marks.begin(), m_marks.end(), std::uint16_t{0});
    if (!everything) return;
    // Everything is read afresh.
    std::fill(m_kept.begin(), m_kept.end(), Kept{});
    std::fill(m_reported.begin(), m_reported.end(), Reported{});
    std::fill(m_placements.begin(), m_placements.end(), Placement{});
}

bool LayoutPlan::MarkChanged(const RectTransform& rect) {
    const int node = rect.m_layoutNode;
    if (rect.m_layoutPlan != m_serial || node < 0 || static_cast<std::size_t>(node) >= m_nodes.size() ||
        m_nodes[static_cast<std::size_t>(node)].rect != &rect)
        return false;
    std::uint16_t& marks = m_marks[static_cast<std::size_t>(node)];
    if (marks & kChanged) return true;
    marks |= kChanged;
    m_changed.push_back(node);
    Placement& kept = m_placements[static_cast<std::size_t>(node)];
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    const bool plain = n.firstController == n.endController;
    // Its sizes are read afresh when a group above it counts them (reading a text's sizes lays the
    // text out, which a list recycling its labels would pay every frame for nothing); that group
    // works its sizes out again along an axis only if they moved there (a controlled node finds
    // that out when it is laid out).
    const bool counted = n.parent >= 0 && m_nodes[static_cast<std::size_t>(n.parent)].firstController !=
                                              m_nodes[static_cast<std::size_t>(n.parent)].endController;
    const int sizesMoved = (counted ? Remember(node) : 0) | (plain ? 0 : 3);
    for (int axis = 0; axis < 2; ++axis) {
        // Something else wrote its rectangle along this axis (its pivot included): its group
        // places it again, and the groups under it place theirs.
        const AxisPlacement& last = kept.axes[axis];
        const bool rewritten =
            !last.AskedAnything() || rect.anchorMin[axis] != LayoutGroupAnchor(axis) ||
            rect.anchorMax[axis] != LayoutGroupAnchor(axis) || rect.sizeDelta[axis] != last.wroteSize ||
            rect.anchoredPosition[axis] !=
                ChildPlacementAlongAxis(rect, axis, last.askedPosition, last.askedSize).position;
        std::uint16_t parentMarks = 0;
        if (sizesMoved & (1 << axis)) parentMarks |= axis == 0 ? kChildChanged0 : kChildChanged1;
        if (rewritten) {
            kept.axes[axis].askedPosition = kept.axes[axis].askedSize = kNothingAsked;
            parentMarks |= axis == 0 ? kReplace0 : kReplace1;
            // A group that does not size its children counts their own sizes: it sums again.
            if (rect.sizeDelta[axis] != kept.axes[axis].wroteSize) parentMarks |= axis == 0 ? kChildChanged0 : kChildChanged1;
            MarkResized(node, axis);
        }
        if (n.parent >= 0 && parentMarks) AddMarks(n.parent, parentMarks);
    }
    return true;
}

void LayoutPlan::MarkResized(int node, int axis) const {
    const std::uint16_t mark = axis == 0 ? kResized0 : kResized1;
    AddMarks(node, mark);
    // Every rectangle under it may stretch with it: the controlled ones lay out again. They sit in
    // pre-order, so those of its subtree are one run of the list.
    const auto below = std::lower_bound(m_controlledNodes.begin(), m_controlledNodes.end(), node + 1);
    const int end = static_cast<int>(m_nodes[static_cast<std::size_t>(node)].endSubtree);
    for (auto it = below; it != m_controlledNodes.end() && *it < end; ++it) AddMarks(*it, mark);
}

}  // namespace Vela::Engine
