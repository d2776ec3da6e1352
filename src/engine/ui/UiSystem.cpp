#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutPlan.h"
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
void UiSystem::RemoveCanvas(Canvas& canvas) {
    RemoveWithTheDead(m_canvases, canvas);
}
std::vector<Ref<Canvas>> UiSystem::Canvases() const {
    return Alive(m_canvases);
}

void UiSystem::AddRaycaster(Raycaster& raycaster) {
    AddOnce(m_raycasters, raycaster);
}
void UiSystem::RemoveRaycaster(Raycaster& raycaster) {
    RemoveWithTheDead(m_raycasters, raycaster);
}
std::vector<Ref<Raycaster>> UiSystem::Raycasters() const {
    return Alive(m_raycasters);
}

void UiSystem::MarkDirty(const SceneObject& object) {
    if (m_laying) return;
    const ObjectId root = object.GetTransform().Root()->Owner().Id();
    if (std::find(m_dirtyRoots.begin(), m_dirtyRoots.end(), root) == m_dirtyRoots.end())
        m_dirtyRoots.push_back(root);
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
    Engine& engine = root.GetEngine();
    // Plans hold pointers into the tree: any change to its shape drops them all.
    if (m_plansVersion != engine.HierarchyVersion()) {
        m_plans.clear();
        m_plansVersion = engine.HierarchyVersion();
    }
    auto found = std::find_if(m_plans.begin(), m_plans.end(),
                              [&](const auto& entry) { return entry.first == root.Id(); });
    if (found == m_plans.end()) found = m_plans.insert(m_plans.end(), {root.Id(), LayoutPlan{}});
    LayoutPlan& plan = found->second;
    if (plan.BuiltAt() != m_plansVersion) plan.Build(root);
    const std::vector<LayoutPlan::Node>& nodes = plan.Nodes();
    const std::vector<LayoutBehaviour*>& controllers = plan.Controllers();
    const std::vector<int>& controlled = plan.ControlledNodes();

    m_laying = true;
    ++m_layoutsRun;
    for (int axis = 0; axis < 2; ++axis) {
        // Sizes bottom-up (children before parents), then placement top-down, each object's
        // self-sizing components before the ones that place its children.
        for (auto it = controlled.rbegin(); it != controlled.rend(); ++it) {
            const LayoutContext context{plan, *it};
            const LayoutPlan::Node& node = nodes[static_cast<std::size_t>(*it)];
            for (std::uint32_t k = node.firstController; k < node.endController; ++k)
                if (controllers[k]->IsActiveAndEnabled()) controllers[k]->CalculateLayout(context, axis);
        }
        for (const int at : controlled) {
            const LayoutContext context{plan, at};
            const LayoutPlan::Node& node = nodes[static_cast<std::size_t>(at)];
            for (bool itself : {true, false})
                for (std::uint32_t k = node.firstController; k < node.endController; ++k) {
                    LayoutBehaviour& behaviour = *controllers[k];
                    if (behaviour.IsActiveAndEnabled() && behaviour.SizesItself() == itself)
                        behaviour.SetLayout(context, axis);
                }
        }
    }
    // Rectangles from their parents', top-down: no rectangle asks its way up.
    m_placed.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const LayoutPlan::Node& node = nodes[i];
        const Rect parent =
            node.parent >= 0 ? m_placed[static_cast<std::size_t>(node.parent)] : node.rect->ParentRect();
        m_placed[i] = node.rect->RectFor(parent);
        if (node.hasCanvas)
            node.rect->ApplyToTransform(parent);
        else
            node.rect->PlaceTransform(parent);
    }
    // The groups wrote sizes straight into the rectangles; whatever caches them must look again.
    root.GetEngine().NoteSceneChange(root);
    m_laying = false;
}

}  // namespace Vela::Engine
