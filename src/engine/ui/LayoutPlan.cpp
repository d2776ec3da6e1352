#include "engine/ui/LayoutPlan.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {
void LayoutPlan::Build(SceneObject& root) {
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
            Node node{rect, parent, 0, 0, 0, 0, 0, 0, false};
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
            m_nodes.push_back(node);
        }
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({&(*it)->Owner(), below});
    }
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

void LayoutPlan::LayoutChildren(int node, std::vector<int>& children) const {
    children.clear();
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    for (std::uint32_t c = n.firstChild; c < n.endChild; ++c) {
        const int child = m_children[c];
        const Node& childNode = m_nodes[static_cast<std::size_t>(child)];
        bool ignored = false;
        for (std::uint32_t k = childNode.firstBehaviour; k < childNode.endBehaviour && !ignored; ++k) {
            const Behaviour& behaviour = m_behaviours[k];
            ignored = behaviour.element && behaviour.element->IsActiveAndEnabled() &&
                      behaviour.element->ignoreLayout;
        }
        if (!ignored) children.push_back(child);
    }
}

}  // namespace Vela::Engine
