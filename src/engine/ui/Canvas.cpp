/*
 * Finds the canvas and the groups that govern an object by walking up its parents, and fits root
 * canvases to the screen. The governing canvas is looked up on each call, so reparenting or
 * disabling one shows in the next query. Nested canvases take scale and camera from their root.
 * For a fit, the scaler's factor comes first, then the rectangle and the transform are derived
 * from it. The CanvasGroup queries share one upward walk and differ in how they combine what they
 * meet.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {

// The camera's rect is in fractions of the screen: x = 0.5 on a screen 1920 pixels wide starts at
// pixel 960.
glm::vec2 ViewportOrigin(const Camera* camera) {
    if (!camera) return glm::vec2(0.0f);
    return {camera->rect.x * static_cast<float>(Screen::Width()), camera->rect.y * static_cast<float>(Screen::Height())};
}

// A disabled canvas is passed over, so its subtree belongs to the next enabled one above.
Ref<Canvas> Canvas::Of(const SceneObject& object) {
    for (Ref<SceneObject> at = object.Self(); at; at = at->Parent())
        if (Ref<Canvas> canvas = at->GetComponent<Canvas>(); canvas && canvas->Enabled()) return canvas;
    return {};
}

const Camera* Canvas::CameraOf(const SceneObject& object) {
    Ref<Canvas> canvas = Of(object);
    return canvas ? canvas->RenderCamera() : nullptr;
}

// The search starts at the parent; from the owner itself, an enabled canvas would find itself and
// RootCanvas would loop forever.
Ref<Canvas> Canvas::ParentCanvas() const {
    Ref<SceneObject> parent = Owner().Parent();
    return parent ? Of(*parent) : Ref<Canvas>();
}

// Ref takes a non-const pointer, hence the cast; nothing is changed through it here. The result is
// this canvas when none is above.
Ref<Canvas> Canvas::RootCanvas() const {
    Ref<Canvas> root(const_cast<Canvas*>(this));
    while (Ref<Canvas> up = root->ParentCanvas()) root = up;
    return root;
}

// Climbs to the first canvas that overrides sorting, or to the root. Under a root with order 5, a
// nested canvas with order 9 and no override gets 5.
int Canvas::EffectiveSortingOrder() const {
    if (overrideSorting || IsRootCanvas()) return sortingOrder;
    return ParentCanvas()->EffectiveSortingOrder();
}

float Canvas::ScaleFactor() const { return IsRootCanvas() ? m_scaleFactor : RootCanvas()->ScaleFactor(); }

// A zero, negative or non-finite factor leaves the old one in place, because FitToScreen divides
// by it.
void Canvas::SetScaleFactor(float factor) {
    if (std::isfinite(factor) && factor > 0) m_scaleFactor = factor;
}

// A ScreenSpaceCamera root with no camera gives null too, and so covers the whole screen.
const Camera* Canvas::RenderCamera() const {
    const Canvas& root = *RootCanvas();
    return root.renderMode == RenderMode::ScreenSpaceCamera ? root.worldCamera.Get() : nullptr;
}

glm::vec2 Canvas::ScreenSize() const {
    glm::vec2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (const Camera* camera = RenderCamera()) screen *= glm::vec2(camera->rect.width, camera->rect.height);
    return screen;
}

void Canvas::FitToScreen() {
    if (!IsRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    // Must run before the size below is worked out, which divides by the factor. Without a scaler,
    // the factor last set stays.
    if (Ref<CanvasScaler> scaler = Owner().GetComponent<CanvasScaler>()) SetScaleFactor(scaler->FactorFor(ScreenSize()));
    Ref<RectTransform> rect = Owner().GetComponent<RectTransform>();
    if (!rect) return;
    const glm::vec2 screen = ScreenSize();
    // A 1920 x 1080 screen at factor 2 gives a rectangle of 960 x 540, placed at (960, 540) and
    // scaled by 2.
    const glm::vec2 size = screen / m_scaleFactor;
    // Compared before the writes below, so that a frame that leaves the rectangle as it was
    // reports no change.
    if (rect->anchorMin != glm::vec2(0.0f) || rect->anchorMax != glm::vec2(0.0f) || rect->pivot != glm::vec2(0.5f) ||
        rect->sizeDelta != size || rect->anchoredPosition != glm::vec2(0.0f))
        Owner().GetEngine().NoteSceneChange(Owner());
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->pivot = glm::vec2(0.5f);
    rect->sizeDelta = size;
    rect->anchoredPosition = glm::vec2(0.0f);
    Transform& t = GetTransform();
    t.SetLocalPose(glm::vec3(screen * 0.5f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(m_scaleFactor, m_scaleFactor, 1.0f));
}

// FitToScreen returns early without a RectTransform.
void Canvas::OnCreate() {
    if (!Owner().GetComponent<RectTransform>()) Owner().AddComponent<RectTransform>();
}

void Canvas::OnEnable() { Owner().GetEngine().Ui().AddCanvas(*this); }
void Canvas::OnDisable() { Owner().GetEngine().Ui().RemoveCanvas(*this); }

// The result is finite and above zero on each path; bad input falls back to 1.
float CanvasScaler::FactorFor(glm::vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
    // Written as negated comparisons so that NaN is caught along with zero and negatives, ahead of
    // the division and the logarithms.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1.0f;
    const glm::vec2 ratio = screen / referenceResolution;
    float factor = 1;
    switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            // Averaged in log space, so halving one side and doubling the other evens out.
            const float match = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
            // With reference 800 x 600 and screen 1600 x 600 the ratios are 2 and 1; a match of
            // 0.5 gives 2^0.5, about 1.41.
            factor = std::pow(2.0f, std::log2(ratio.x) * (1 - match) + std::log2(ratio.y) * match);
            break;
        }
        // The smaller ratio keeps the canvas at least as large as the reference on both sides;
        // Shrink's larger ratio keeps it no larger.
        case ScreenMatchMode::Expand: factor = std::min(ratio.x, ratio.y); break;
        case ScreenMatchMode::Shrink: factor = std::max(ratio.x, ratio.y); break;
    }
    return std::isfinite(factor) && factor > 0 ? factor : 1.0f;
}

namespace {
// Visits enabled groups from the object upwards until the visitor returns false. A disabled group
// is skipped whole, so its ignoreParentGroups has no effect.
template <class Visit>
void WalkGroups(const SceneObject& object, Visit&& visit) {
    for (Ref<SceneObject> at = object.Self(); at; at = at->Parent()) {
        for (const Ref<CanvasGroup>& group : at->GetComponents<CanvasGroup>()) {
            if (!group->Enabled()) continue;
            if (!visit(*group)) return;
        }
    }
}
}  // namespace

// Two nested groups at 0.5 give 0.25. The group that ignores its parents still counts itself, and
// a non-finite alpha counts as 1.
float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    WalkGroups(object, [&](const CanvasGroup& group) {
        alpha *= std::clamp(std::isfinite(group.alpha) ? group.alpha : 1.0f, 0.0f, 1.0f);
        return !group.ignoreParentGroups;
    });
    return alpha;
}

// One group that says no settles the answer, so the walk stops there.
bool CanvasGroup::IsInteractable(const SceneObject& object) {
    bool interactable = true;
    WalkGroups(object, [&](const CanvasGroup& group) {
        interactable = interactable && group.interactable;
        return interactable && !group.ignoreParentGroups;
    });
    return interactable;
}

bool CanvasGroup::BlocksRaycasts(const SceneObject& object) {
    bool blocks = true;
    WalkGroups(object, [&](const CanvasGroup& group) {
        blocks = blocks && group.blocksRaycasts;
        return blocks && !group.ignoreParentGroups;
    });
    return blocks;
}

}  // namespace Vela::Engine
