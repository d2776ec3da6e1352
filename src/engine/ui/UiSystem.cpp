#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextService.h"

namespace Vela::Engine {

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

TextService& UiSystem::Text() {
    if (!m_text) m_text = std::make_unique<TextService>();
    return *m_text;
}

void UiSystem::AddCanvas(Canvas& canvas) {
    Ref<Canvas> ref(&canvas);
    if (std::find(m_canvases.begin(), m_canvases.end(), ref) == m_canvases.end()) m_canvases.push_back(ref);
    MarkDirty(canvas.Owner());
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
    Ref<Canvas> ref(&canvas);
    std::erase_if(m_canvases, [&](const Ref<Canvas>& c) { return c == ref || !c; });
}

std::vector<Ref<Canvas>> UiSystem::Canvases() const {
    std::vector<Ref<Canvas>> alive;
    for (const Ref<Canvas>& canvas : m_canvases)
        if (canvas) alive.push_back(canvas);
    return alive;
}

void UiSystem::AddRaycaster(Raycaster& raycaster) {
    Ref<Raycaster> ref(&raycaster);
    if (std::find(m_raycasters.begin(), m_raycasters.end(), ref) == m_raycasters.end()) m_raycasters.push_back(ref);
}

void UiSystem::RemoveRaycaster(Raycaster& raycaster) {
    Ref<Raycaster> ref(&raycaster);
    std::erase_if(m_raycasters, [&](const Ref<Raycaster>& r) { return r == ref || !r; });
}

std::vector<Ref<Raycaster>> UiSystem::Raycasters() const {
    std::vector<Ref<Raycaster>> alive;
    for (const Ref<Raycaster>& raycaster : m_raycasters)
        if (raycaster) alive.push_back(raycaster);
    return alive;
}

void UiSystem::MarkDirty(const SceneObject& object) {
    if (m_laying) return;
    const ObjectId root = object.GetTransform().Root()->Owner().Id();
    if (std::find(m_dirtyRoots.begin(), m_dirtyRoots.end(), root) == m_dirtyRoots.end()) m_dirtyRoots.push_back(root);
}

void UiSystem::Layout() {
    const glm::ivec2 screen{Screen::Width(), Screen::Height()};
    const bool screenChanged = screen != m_screen;
    m_screen = screen;
    for (const Ref<Canvas>& canvas : Canvases()) {
        if (!canvas->IsRootCanvas()) continue;
        Ref<RectTransform> rect = canvas->Owner().GetComponent<RectTransform>();
        const glm::vec2 before = rect ? rect->sizeDelta : glm::vec2(0.0f);
        const float scaleBefore = canvas->ScaleFactor();
        canvas->FitToScreen();
        if (screenChanged || (rect && rect->sizeDelta != before) || canvas->ScaleFactor() != scaleBefore)
            MarkDirty(canvas->Owner());
    }
    std::vector<ObjectId> dirty;
    dirty.swap(m_dirtyRoots);
    for (ObjectId id : dirty)
        if (SceneObject* root = Ref<SceneObject>::FromId(id).Get()) LayoutHierarchy(*root);
}

void UiSystem::LayoutHierarchy(SceneObject& root) {
    // Every rectangle of the hierarchy in pre-order (parents first), active ones only, with the
    // position of its parent object's rectangle (-1: the parent has none).
    std::vector<RectTransform*> rects;
    std::vector<int> parents;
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
            below = static_cast<int>(rects.size());
            rects.push_back(rect);
            parents.push_back(parent);
        }
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&(*it)->Owner(), below});
    }
    m_laying = true;
    ++m_layoutsRun;
    for (int axis = 0; axis < 2; ++axis) {
        // Layout components only change rectangles, never the component lists they are walked in.
        for (auto it = rects.rbegin(); it != rects.rend(); ++it)
            (*it)->Owner().ForEachComponent<LayoutBehaviour>([axis](LayoutBehaviour& behaviour) {
                if (behaviour.IsActiveAndEnabled()) behaviour.CalculateLayout(axis);
            });
        for (RectTransform* rect : rects)
            for (bool itself : {true, false})
                rect->Owner().ForEachComponent<LayoutBehaviour>([axis, itself](LayoutBehaviour& behaviour) {
                    if (behaviour.IsActiveAndEnabled() && behaviour.SizesItself() == itself) behaviour.SetLayout(axis);
                });
    }
    // Rectangles from their parents', top-down: no rectangle asks its way up.
    std::vector<Rect> placed(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect parent = parents[i] >= 0 ? placed[static_cast<size_t>(parents[i])] : rects[i]->ParentRect();
        placed[i] = rects[i]->RectFor(parent);
        rects[i]->ApplyToTransform(parent);
    }
    m_laying = false;
}

}  // namespace Vela::Engine
