#pragma once
// The engine's UI service: the enabled canvases, and the layout phase that lays out every
// hierarchy whose rectangles changed since the last frame, once, after the after-update calls.
// Main thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/Object.h"
#include "engine/ui/LayoutPlan.h"

namespace Vela::Engine {

class Canvas;
class Raycaster;
class RectTransform;
class TextService;
class SceneObject;

class UiSystem {
public:
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    // Enabled canvases, in the order they were enabled.
    std::vector<Ref<Canvas>> Canvases() const;
    void AddRaycaster(Raycaster& raycaster);
    void RemoveRaycaster(Raycaster& raycaster);
    std::vector<Ref<Raycaster>> Raycasters() const;

    // Marks `object`'s hierarchy (its root and everything under it) for the next layout phase.
    // Changes made by the layout itself mark nothing.
    void MarkDirty(const SceneObject& object);
    // Marks one rectangle: the next layout of its hierarchy reads afresh only the rectangles marked
    // so and lays out only the groups their changes reach.
    void MarkDirty(const RectTransform& rect);
    bool HasPendingLayout() const { return !m_dirtyRoots.empty(); }

    // The layout phase: fits root canvases to the screen, then lays out each marked hierarchy.
    void Layout();
    // Hierarchies laid out so far (a frame with no change lays out none).
    std::uint64_t LayoutsRun() const { return m_layoutsRun; }

    // The fonts and text layout of every text graphic.
    TextService& Text();

    UiSystem();
    ~UiSystem();

    // Lays out `root`'s hierarchy now.
    void LayoutHierarchy(SceneObject& root);

private:
    std::unique_ptr<TextService> m_text;
    std::vector<Ref<Canvas>> m_canvases;
    std::vector<Ref<Raycaster>> m_raycasters;
    // Hierarchies to lay out: all of it, or the rectangles named.
    struct Dirty {
        ObjectId root;
        bool whole = false;
        std::vector<ObjectId> rects;
    };
    std::vector<Dirty> m_dirtyRoots;
    Dirty& DirtyEntry(const SceneObject& object);
    void LayOut(SceneObject& root, const Dirty* changes);
    // What each hierarchy's layout walks, kept while the engine's hierarchy version stands.
    // (Few roots: a list, searched in order.)
    std::vector<std::pair<ObjectId, LayoutPlan>> m_plans;
    std::uint64_t m_plansVersion = ~std::uint64_t{0};
    bool m_laying = false;
    glm::ivec2 m_screen{-1, -1};
    std::uint64_t m_layoutsRun = 0;
};

}  // namespace Vela::Engine
