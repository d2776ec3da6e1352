#pragma once
// The rectangle of a UI object, placed relative to its parent's rectangle.
//
// Anchors (`anchorMin`, `anchorMax`, fractions of the parent's rectangle) give the reference
// rectangle; `sizeDelta` is what the object's size adds to the distance between the anchors;
// `anchoredPosition` moves the pivot from the point between the anchors that the pivot's fractions
// name; `pivot` (fractions of the object's own rectangle) is the point the object's transform
// sits at. The object's `Transform` local x and y follow: the rectangle is the authority. The
// setters place the transform at once; the layout phase leaves the transforms of what it moved to
// be placed when they are next read (the rectangle is the transform's placer). A parent without a
// rectangle counts as an empty rectangle at its origin. Coordinates are y up, as screen points are.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Geometry.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformPlacer.h"

namespace Vela::Engine {

class Camera;

class RectTransform : public Component, public TransformPlacer {
public:
    static constexpr std::string_view kTypeName = "RectTransform";

    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

private:
    // Whether the layout moved the rectangle since its transform was placed: beside the fields a
    // group writes, so that placing a child touches one cache line.
    bool m_placementOwed = false;

public:
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetPivot(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    // The lower-left and upper-right corners relative to the anchors.
    glm::vec2 OffsetMin() const;
    glm::vec2 OffsetMax() const;
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Sets the size along one axis (0 = x, 1 = y) whatever the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in the object's own space (its pivot at the origin).
    Rect GetRect() const;
    // The same, given the parent's rectangle (walks down a hierarchy carry it instead of asking up).
    Rect RectFor(const Rect& parent) const;
    glm::vec2 Size() const;
    // The parent's rectangle in the parent's own space.
    Rect ParentRect() const;
    // The corners in world space: lower left, upper left, upper right, lower right.
    std::array<glm::vec3, 4> WorldCorners() const;

    // Writes the transform's local x and y from the rectangle (the layout phase does this for the
    // whole hierarchy).
    void ApplyToTransform();
    // The same, given the parent's rectangle.
    void ApplyToTransform(const Rect& parent);
    // Where the transform's local x and y go in the parent's rectangle: per axis, the point
    // between the anchors the pivot names, moved by the anchored position.
    glm::vec2 LocalPlace(const Rect& parent) const {
        auto along = [&](int axis, float parentMin, float parentSize) {
            const float low = parentMin + anchorMin[axis] * parentSize;
            const float high = parentMin + anchorMax[axis] * parentSize;
            return low + (high - low) * pivot[axis] + anchoredPosition[axis];
        };
        return {along(0, parent.x, parent.width), along(1, parent.y, parent.height)};
    }
    // Asks the layout phase to lay out this object's hierarchy.
    void MarkDirty();
    // The layout changed this rectangle: its transform is placed when next read.
    void OwePlacement() { m_placementOwed = true; }

    // The transform's placer: from the parent's rectangle as that was last placed.
    void Place(Transform& transform, bool siblingsToo) override;
    void PlaceIn(Transform& transform, const Rect& parentSpace, std::uint32_t parentVersion) override;
    void PlaceChildren(Transform& transform) override;
    bool ChildSpace(Rect& space, std::uint32_t& version) const override {
        space = m_space;
        version = m_spaceVersion;
        return true;
    }

    // The rectangle of `object`'s parent's, or null.
    static Ref<RectTransform> ParentOf(const SceneObject& object);

    // Screen points: pixels from the lower-left corner of the screen. For screen-overlay canvases
    // world space is screen space; for a camera's canvas it is the camera's viewport in pixels.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint,
                                             const Camera* camera = nullptr);
    // The screen point in `rect`'s own space; false when the space is degenerate.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                   const Camera* camera, glm::vec2& localPoint);

    void OnCreate() override;
    void OnEnable() override;
    ~RectTransform() override;

private:
    friend class LayoutPlan;
    bool PlacedByCanvas() const;
    // Keeps the rectangle children are placed in; a change makes their placements owed.
    void NoteSpace(const Rect& own);

    // The rectangle as children see it when this one was last placed, and its version; the
    // parent's version this one was placed against.
    Rect m_space;
    std::uint32_t m_spaceVersion = 0;
    std::uint32_t m_placedAgainst = 0;
    std::uint32_t m_childrenPlacedIn = 0;  // the version of the space its children were last placed in
    bool m_hasCanvas = false;  // as the layout plan last saw: a canvas may place it
    bool m_placesTransform = false;
    // Where the layout plan of its hierarchy holds it (the plan's serial number and node).
    std::uint64_t m_layoutPlan = 0;
    int m_layoutNode = -1;
};

}  // namespace Vela::Engine
