/*
 * Turns anchors, pivot, position and size into a rectangle and keeps the object's transform in
 * step with it. Setters write a field and call MarkDirty, which places the transform at once and
 * then tells the UI system. Rectangles the layout moved wait instead until Place runs, which
 * compares version numbers: each rectangle counts the changes of its own space, and a child
 * remembers the parent's count it was placed against. The static functions at the end map screen
 * points back into a rectangle's space.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {
namespace {

// A finite value, or the fallback: NaN and infinities from outside never reach the layout.
float Finite(float v, float fallback = 0.0f) {
    return std::isfinite(v) ? v : fallback;
}
// Works per component: a NaN in x falls back while a good y is kept.
glm::vec2 Finite(glm::vec2 v, glm::vec2 fallback = glm::vec2(0.0f)) {
    return {Finite(v.x, fallback.x), Finite(v.y, fallback.y)};
}

}  // namespace

// Looks one level up: a parent without a rectangle is not skipped in favour of a grandparent.
Ref<RectTransform> RectTransform::ParentOf(const SceneObject& object) {
    Ref<SceneObject> parent = object.Parent();
    return parent ? parent->GetComponent<RectTransform>() : Ref<RectTransform>();
}

Rect RectTransform::ParentRect() const {
    Ref<RectTransform> parent = ParentOf(Owner());
    return parent ? parent->GetRect() : Rect{};
}

Rect RectTransform::RectFor(const Rect& parent) const {
    // With anchors 0 and 1 in a parent 200 wide, a sizeDelta of -20 gives width 180, and pivot 0.5
    // puts the left edge at -90.
    const glm::vec2 size = (anchorMax - anchorMin) * glm::vec2(parent.width, parent.height) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::Size() const {
    const Rect rect = GetRect();
    return {rect.width, rect.height};
}

Rect RectTransform::GetRect() const {
    // Anchors that meet make the size the parent's size does not enter: no need to ask up.
    if (anchorMin == anchorMax) return RectFor(Rect{});
    // Asks up the hierarchy, one parent at a time, until a rectangle's anchors meet or a parent
    // has none.
    return RectFor(ParentRect());
}

glm::vec2 RectTransform::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}
glm::vec2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    const glm::vec2 offset = Finite(v) - OffsetMin();
    // The upper-right corner stays put, since the pivot moves by the share of the offset that the
    // shrinking size takes from it. With position 0, size 100 and pivot 0.5, moving the lower
    // offset from -50 to -30 gives size 80 and position 10, so the upper offset is still 50.
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
    MarkDirty();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 offset = Finite(v) - OffsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
    MarkDirty();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    if (axis < 0 || axis > 1) return;
    const Rect parent = ParentRect();
    const float parentSize = axis == 0 ? parent.width : parent.height;
    // The anchors' share of the parent is taken out, so RectFor adds it back: size 50 with anchors
    // 0 and 1 in a parent 200 wide stores -150.
    sizeDelta[axis] = Finite(size) - parentSize * (anchorMax[axis] - anchorMin[axis]);
    MarkDirty();
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    // Position and sizeDelta are left alone, so changing the distance between the anchors resizes
    // the rectangle: in a parent 200 wide, going from 0.5 to 0 with anchorMax 0.5 and sizeDelta
    // 100 gives width 200.
    anchorMin = Finite(v, anchorMin);
    MarkDirty();
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    anchorMax = Finite(v, anchorMax);
    MarkDirty();
}
void RectTransform::SetPivot(glm::vec2 v) {
    pivot = Finite(v, pivot);
    MarkDirty();
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    anchoredPosition = Finite(v, anchoredPosition);
    MarkDirty();
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    sizeDelta = Finite(v, sizeDelta);
    MarkDirty();
}

void RectTransform::ApplyToTransform() {
    ApplyToTransform(ParentRect());
}

bool RectTransform::PlacedByCanvas() const {
    // A root canvas's rectangle is placed by the canvas itself, over its screen.
    bool placedByCanvas = false;
    Owner().ForEachComponent<Canvas>([&](const Canvas& canvas) {
        placedByCanvas = placedByCanvas || (canvas.Enabled() && canvas.renderMode != RenderMode::WorldSpace &&
                                            canvas.IsRootCanvas());
    });
    return placedByCanvas;
}

void RectTransform::NoteSpace(const Rect& own) {
    // The space is measured from the pivot, so a rectangle that merely moves keeps its version and
    // its children need no new placing.
    if (own == m_space) return;
    m_space = own;
    ++m_spaceVersion;
}

void RectTransform::ApplyToTransform(const Rect& parent) {
    Transform& transform = GetTransform();
    if (!PlacedByCanvas()) {
        const glm::vec2 at = LocalPlace(parent);
        transform.SetLocalXY(at.x, at.y);
    }
    const std::uint32_t before = m_spaceVersion;
    NoteSpace(RectFor(parent));
    // Children already read in this round must look again.
    if (m_spaceVersion != before) Transform::PlacementsOwed();
}

void RectTransform::Place(Transform& transform, bool siblingsToo) {
    Rect parentSpace;
    std::uint32_t parentVersion = 0;
    Transform* parent = transform.Parent();
    TransformPlacer* parentPlacer = parent ? parent->Placer() : nullptr;
    // Without a placer above, the space stays empty and the version 0, the value m_placedAgainst
    // starts with, so a fresh root is placed only when placement is owed.
    if (parentPlacer) parentPlacer->ChildSpace(parentSpace, parentVersion);
    // Read after the parent's space moved: the parent places all its children, this one with them.
    if (siblingsToo && parentPlacer && parentVersion != m_placedAgainst) parentPlacer->PlaceChildren(*parent);
    // Still needed after the parent placed its children: PlaceChildren returns early for a version
    // it has handled, though this rectangle may have been moved since. If it was just placed, this
    // call returns at once.
    PlaceIn(transform, parentSpace, parentVersion);
}

void RectTransform::PlaceIn(Transform& transform, const Rect& parentSpace, std::uint32_t parentVersion) {
    if (!m_placementOwed && parentVersion == m_placedAgainst) return;
    m_placementOwed = false;
    m_placedAgainst = parentVersion;
    // The kept flag spares rectangles without a canvas the walk over their components.
    if (!m_hasCanvas || !PlacedByCanvas()) {
        const glm::vec2 at = LocalPlace(parentSpace);
        transform.PlaceLocalXY(at.x, at.y);
    }
    NoteSpace(RectFor(parentSpace));
}

void RectTransform::PlaceChildren(Transform& transform) {
    // One round per version of the space; a child moved later without a change here is placed
    // through its own Place.
    if (m_childrenPlacedIn == m_spaceVersion) return;
    m_childrenPlacedIn = m_spaceVersion;
    for (Transform* child : transform.Children()) {
        if (TransformPlacer* placer = child->Placer()) {
            placer->PlaceIn(*child, m_space, m_spaceVersion);
            child->MarkPlaced();
        }
    }
}

RectTransform::~RectTransform() {
    // A second rectangle on the same object did not register itself, so it must not clear the
    // first one's registration.
    if (m_placesTransform) GetTransform().SetPlacer(nullptr);
}

void RectTransform::MarkDirty() {
    Owner().GetEngine().NoteSceneChange(Owner());
    // Placing comes before the UI system is told, so the transform is current as soon as a setter
    // returns.
    ApplyToTransform();
    if (Engine* engine = Engine::Current()) engine->Ui().MarkDirty(*this);
}

void RectTransform::OnCreate() {
    // The first rectangle of an object places it.
    if (!GetTransform().Placer()) {
        GetTransform().SetPlacer(this);
        m_placesTransform = true;
    }
    // Template values may be anything the file held.
    anchorMin = Finite(anchorMin, glm::vec2(0.5f));
    anchorMax = Finite(anchorMax, glm::vec2(0.5f));
    pivot = Finite(pivot, glm::vec2(0.5f));
    anchoredPosition = Finite(anchoredPosition);
    sizeDelta = Finite(sizeDelta);
    MarkDirty();
}

void RectTransform::OnEnable() {
    MarkDirty();
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    const Rect r = GetRect();
    const glm::mat4& world = GetTransform().LocalToWorldMatrix();
    const glm::vec2 corners[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    std::array<glm::vec3, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(world * glm::vec4(corners[i], 0.0f, 1.0f));
    return out;
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screenPoint,
                                                       const Camera* camera, glm::vec2& localPoint) {
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
    const glm::mat4& world = rect.GetTransform().LocalToWorldMatrix();
    // Only the plane's x/y matter: invert the 2D part of the matrix.
    const glm::mat2 linear{glm::vec2(world[0]), glm::vec2(world[1])};
    const float det = glm::determinant(linear);
    // A scale of zero along x or y flattens the rectangle and leaves no inverse; localPoint is
    // then left untouched.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    const glm::vec2 point = screenPoint - ViewportOrigin(camera) - glm::vec2(world[3]);
    // With scale 2, translation (100, 50) and a viewport origin of zero, screen point (140, 70)
    // becomes (20, 10).
    localPoint = glm::inverse(linear) * point;
    return true;
}

bool RectTransform::RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint,
                                                 const Camera* camera) {
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    const Rect r = rect.GetRect();
    // All four edges count as inside, so a point on the shared edge of two touching rectangles is
    // in both; a negative width or height contains nothing.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

}  // namespace Vela::Engine
