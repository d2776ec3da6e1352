#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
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

namespace {
// The enabled canvases and ray casters are lists of handles: added once, removed with the dead.
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    Ref<T> ref(&item);
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}
template <class T>
void RemoveWithTheDead(std::vector<Ref<T>>& list, T& item) {
    Ref<T> ref(&item);
    std::erase_if(list, [&](const Ref<T>& r) { return r == ref || !r; });
}
template <class T>
std::vector<Ref<T>> Alive(const std::vector<Ref<T>>& list) {
    std::vector<Ref<T>> alive;
    for (const Ref<T>& item : list)
        if (item) alive.push_back(item);
    return alive;
}
}  // namespace

void UiSystem::AddCanvas(Canvas& canvas) {
    AddOnce(m_canvases, canvas);
    MarkDirty(canvas.Owner());
}
void UiSystem::RemoveCanvas(Canvas& canvas) { RemoveWithTheDead(m_canvases, canvas); }
std::vector<Ref<Canvas>> UiSystem::Canvases() const { return Alive(m_canvases); }

void UiSystem::AddRaycaster(Raycaster& raycaster) { AddOnce(m_raycasters, raycaster); }
void UiSystem::RemoveRaycaster(Raycaster& raycaster) { RemoveWithTheDead(m_raycasters, raycaster); }
std::vector<Ref<Raycaster>> UiSystem::Raycasters() const { return Alive(m_raycasters); }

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
    // The layout components of the objects, in one list: (rectangle's position, component).
    std::vector<std::pair<int, LayoutBehaviour*>> behaviours;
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
            object->ForEachComponent<LayoutBehaviour>([&](LayoutBehaviour& b) { behaviours.emplace_back(below, &b); });
        }
        const auto& children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&(*it)->Owner(), below});
    }
    m_laying = true;
    ++m_layoutsRun;
    for (int axis = 0; axis < 2; ++axis) {
        // Layout components only change rectangles, never the component lists they are walked in.
        // Sizes bottom-up (children before parents), then placement top-down, each object's
        // self-sizing components before the ones that place its children.
        for (size_t end = behaviours.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && behaviours[begin - 1].first == behaviours[end - 1].first) --begin;
            for (size_t k = begin; k < end; ++k)
                if (behaviours[k].second->IsActiveAndEnabled()) behaviours[k].second->CalculateLayout(axis);
            end = begin;
        }
        for (size_t i = 0; i < behaviours.size();) {
            size_t end = i;
            while (end < behaviours.size() && behaviours[end].first == behaviours[i].first) ++end;
            for (bool itself : {true, false})
                for (size_t k = i; k < end; ++k) {
                    LayoutBehaviour& behaviour = *behaviours[k].second;
                    if (behaviour.IsActiveAndEnabled() && behaviour.SizesItself() == itself) behaviour.SetLayout(axis);
                }
            i = end;
        }
    }
    // Rectangles from their parents', top-down: no rectangle asks its way up.
    std::vector<Rect> placed(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect parent = parents[i] >= 0 ? placed[static_cast<size_t>(parents[i])] : rects[i]->ParentRect();
        placed[i] = rects[i]->RectFor(parent);
        rects[i]->ApplyToTransform(parent);
    }
    // The groups wrote sizes straight into the rectangles; whatever caches them must look again.
    root.GetEngine().NoteSceneChange();
    m_laying = false;
}

}  // namespace Vela::Engine
