/*
 * Applies a sorting order in two steps: start records the renderers with their original orders and
 * prepares the canvas, then SetOrder computes from those records. Called before start, SetOrder
 * can still create the element's own canvas, but in renderer mode its lists are empty and nothing
 * is reordered.
 */
#include "engine/ui/UIDepth.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Raycaster.h"

namespace Vela::Engine {
namespace {

void CollectRenderers(const SceneObject& object, std::vector<Ref<Renderer>>& found) {
    for (Ref<Renderer> renderer : object.GetComponents<Renderer>()) found.push_back(renderer);
    for (const Ref<SceneObject>& child : object.Children()) CollectRenderers(*child, found);
}

void EnsureGraphicRaycaster(SceneObject& object) {
    if (!object.GetComponent<GraphicRaycaster>()) object.AddComponent<GraphicRaycaster>();
}

}  // namespace

void UIDepth::OnStart() {
    m_renders.clear();
    m_RendersDepth.clear();
    CollectRenderers(Owner(), m_renders);
    for (const Ref<Renderer>& renderer : m_renders) m_RendersDepth.push_back(renderer->sortingOrder);
    SetUpCanvas();
    // An earlier SetOrder call may have set this while the lists were empty; without the reset,
    // the call below would return early at an unchanged root order.
    m_applied = false;
    SetOrder();
}

void UIDepth::SetUpCanvas() {
    if (IsUI) {
        canvas = Owner().GetComponent<Canvas>();
        if (!canvas) canvas = Owner().AddComponent<Canvas>();
        if (canvas) canvas->overrideSorting = true;
        if (IsClickable) EnsureGraphicRaycaster(Owner());
    }
    if (RayCast) EnsureGraphicRaycaster(Owner());
}

void UIDepth::SetOrder() {
    const Ref<SceneObject> parent = Owner().Parent();
    // Searching from the parent keeps the element's own canvas from becoming its root.
    if (!RootCanvas && parent) RootCanvas = Canvas::Of(*parent);
    if (!RootCanvas) {
        Log::Warning(fmt::format("{0}/{1} RootCanvas of UIDepth is nil", parent ? parent->Name() : "",
                                 Owner().Name()));
        return;
    }
    // The order the root is drawn at: its own, or that of the canvas it sorts with.
    const int order = RootCanvas->EffectiveSortingOrder();
    if (m_applied && order == rootOrder) return;
    rootOrder = order;
    m_applied = true;
    if (IsUI) {
        // Called by a script before the first frame: the own canvas is not set up yet.
        if (!canvas) SetUpCanvas();
        if (canvas) {
            canvas->overrideSorting = true;
            canvas->sortingOrder = rootOrder + Order;
        }
    } else if (!m_renders.empty() && m_renders.size() == m_RendersDepth.size()) {
        // Adding to the recorded orders keeps repeated calls from accumulating: root 10, Order 2
        // and recorded orders 0 and 3 give 12 and 15. Renderers whose handle no longer resolves
        // are skipped.
        for (size_t i = 0; i < m_renders.size(); ++i)
            if (Renderer* renderer = m_renders[i].Get())
                renderer->sortingOrder = rootOrder + Order + m_RendersDepth[i];
    }
}

}  // namespace Vela::Engine
