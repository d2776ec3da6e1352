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

UiSystem::Dirty& UiSystem::DirtyEntry(const SceneObject& object) {
    const ObjectId root = object.GetTransform().Root()->Owner().Id();
    for (Dirty& dirty : m_dirtyRoots)
        if (dirty.root == root) return dirty;
    return m_dirtyRoots.emplace_back(Dirty{root, false, {}});
}

void UiSystem::MarkDirty(const SceneObject& object) {
    if (m_laying) return;
    DirtyEntry(object).whole = true;
}

void UiSystem::MarkDirty(const RectTransform& rect) {
    if (m_laying) return;
    // Past a few rectangles, reading the whole hierarchy costs no more than finding them.
    constexpr size_t kMostNamed = 64;
    Dirty& dirty = DirtyEntry(rect.Owner());
    if (dirty.whole) return;
    if (dirty.rects.size() >= kMostNamed) {
        dirty.whole = true;
        dirty.rects.clear();
        return;
    }
    dirty.rects.push_back(rect.Id());
}

void UiSystem::Layout() {
    const glm::ivec2 screen{Screen::Width(), Screen::Height()};
    const bool screenChanged = screen != m_screen;
    m_screen = screen;
    // By index and without a copy of the list: fitting a canvas adds or removes none, and this
    // runs every frame.
    for (std::size_t i = 0; i < m_canvases.size(); ++i) {
        Canvas* canvas = m_canvases[i].Get();
        if (!canvas || !canvas->IsRootCanvas()) continue;
        Ref<RectTransform> rect = canvas->Owner().GetComponent<RectTransform>();
        const glm::vec2 before = rect ? rect->sizeDelta : glm::vec2(0.0f);
        const float scaleBefore = canvas->ScaleFactor();
        canvas->FitToScreen();
        if (screenChanged || (rect && rect->sizeDelta != before) || canvas->ScaleFactor() != scaleBefore)
            MarkDirty(canvas->Owner());
    }
    std::vector<Dirty> dirty;
    dirty.swap(m_dirtyRoots);
    for (const Dirty& entry : dirty)
        if (SceneObject* root = Ref<SceneObject>::FromId(entry.root).Get()) LayOut(*root, &entry);
}

void UiSystem::LayoutHierarchy(SceneObject& root) {
    LayOut(root, nullptr);
}

// A pass over the whole plan when it is new or `changes` is null or whole; otherwise only what
// the named rectangles reach: a node's controllers work out their sizes when it changed or a
// child's sizes did, and report upwards only when their own sizes moved; they place children
// when they recalculated, were resized or a child was changed by something else; and the
// transforms of the rectangles they wrote, and of those under them, are placed when next read.
void UiSystem::LayOut(SceneObject& root, const Dirty* changes) {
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
    bool everything = !changes || changes->whole;
    if (plan.BuiltAt() != m_plansVersion) {
        plan.Build(root);
        everything = true;
    }
    plan.StartPass(everything);
    if (!everything) {
        for (ObjectId id : changes->rects) {
            const auto* rect = static_cast<const RectTransform*>(ObjectTable::Instance().Resolve(id));
            if (rect && !plan.MarkChanged(*rect)) {
                // Not in this plan (moved elsewhere since): read everything.
                everything = true;
                plan.StartPass(true);
                break;
            }
        }
    }
    const std::vector<LayoutPlan::Node>& nodes = plan.Nodes();
    const std::vector<LayoutBehaviour*>& controllers = plan.Controllers();
    const std::vector<int>& controlled = plan.ControlledNodes();

    m_laying = true;
    ++m_layoutsRun;
    for (int axis = 0; axis < 2; ++axis) {
        const std::uint16_t childChanged = axis == 0 ? LayoutPlan::kChildChanged0 : LayoutPlan::kChildChanged1;
        const std::uint16_t recalculated = axis == 0 ? LayoutPlan::kRecalculated0 : LayoutPlan::kRecalculated1;
        const std::uint16_t resized = axis == 0 ? LayoutPlan::kResized0 : LayoutPlan::kResized1;
        const std::uint16_t replace = axis == 0 ? LayoutPlan::kReplace0 : LayoutPlan::kReplace1;
        // Sizes bottom-up (children before parents), then placement top-down, each object's
        // self-sizing components before the ones that place its children.
        for (auto it = controlled.rbegin(); it != controlled.rend(); ++it) {
            const int at = *it;
            if (!everything && !(plan.Marks(at) & (LayoutPlan::kChanged | childChanged))) continue;
            const LayoutContext context{plan, at};
            const LayoutPlan::Node& node = nodes[static_cast<std::size_t>(at)];
            for (std::uint32_t k = node.firstController; k < node.endController; ++k)
                if (controllers[k]->IsActiveAndEnabled()) controllers[k]->CalculateLayout(context, axis);
            plan.AddMarks(at, recalculated);
            // The first node whose own sizes stay the same ends the change's way up.
            const LayoutSizes sizes = plan.Vote(at, axis);
            LayoutSizes& reported = plan.ReportedSizes(at, axis);
            const bool moved = sizes.min != reported.min || sizes.preferred != reported.preferred ||
                               sizes.flexible != reported.flexible;
            reported = sizes;
            if (moved && node.parent >= 0) plan.AddMarks(node.parent, childChanged);
        }
        for (const int at : controlled) {
            const std::uint16_t marks = plan.Marks(at);
            if (!everything && !(marks & (LayoutPlan::kChanged | recalculated | resized | replace)))
                continue;
            const LayoutContext context{plan, at};
            const LayoutPlan::Node& node = nodes[static_cast<std::size_t>(at)];
            for (bool itself : {true, false}) {
                const glm::vec2 before = node.rect->sizeDelta;
                for (std::uint32_t k = node.firstController; k < node.endController; ++k) {
                    LayoutBehaviour& behaviour = *controllers[k];
                    if (behaviour.IsActiveAndEnabled() && behaviour.SizesItself() == itself)
                        behaviour.SetLayout(context, axis);
                }
                // A fitter that resized its own rectangle: what is under it lays out again.
                if (itself && node.rect->sizeDelta != before) {
                    node.rect->OwePlacement();
                    for (int a = 0; a < 2; ++a)
                        if (node.rect->sizeDelta[a] != before[a]) plan.MarkResized(at, a);
                }
            }
        }
    }
    // The transforms follow when they are read: the groups marked what they wrote, and a
    // rectangle whose parent's moved finds that out from its parent (see `TransformPlacer`).
    if (everything)
        for (const LayoutPlan::Node& node : nodes) node.rect->OwePlacement();
    Transform::PlacementsOwed();
    // The groups wrote sizes straight into the rectangles; whatever caches them must look again.
    root.GetEngine().NoteSceneChange(root);
    m_laying = false;
}

}  // namespace Vela::Engine
