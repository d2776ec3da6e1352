#pragma once
// A canvas: the root of a tree of UI rectangles that is drawn and hit together.
//
// A root canvas (one with no canvas above it) covers its screen: its rectangle is the screen (or
// its camera's viewport) divided by its scale factor, and its transform puts the rectangle's
// centre at the screen's centre, scaled by the factor, so world space is screen pixels. A nested
// canvas is laid out as any rectangle; with `overrideSorting` it sorts by its own `sortingOrder`,
// otherwise with its parent canvas.

#include "engine/core/Component.h"

namespace Vela::Engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// Where a camera's canvases start on the screen, in pixels from its lower-left corner: the world
// space of a camera's canvas is its viewport (of no camera: the whole screen, origin 0).
glm::vec2 ViewportOrigin(const Camera* camera);

class Canvas : public Component {
public:
    static constexpr std::string_view kTypeName = "Canvas";

    // The nearest enabled canvas at or above `object`, or null.
    static Ref<Canvas> Of(const SceneObject& object);
    // The camera of the canvas `object` is drawn on (null: the whole screen).
    static const Camera* CameraOf(const SceneObject& object);

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;  // the camera of a ScreenSpaceCamera canvas
    int sortingOrder = 0;
    bool overrideSorting = false;
    float planeDistance = 100;

    // The canvas above this one, or null for a root canvas.
    Ref<Canvas> ParentCanvas() const;
    bool IsRootCanvas() const { return !ParentCanvas(); }
    Ref<Canvas> RootCanvas() const;
    // The order it is drawn (and hit) in: its own with `overrideSorting` or at the root, else its
    // parent canvas's.
    int EffectiveSortingOrder() const;
    // The factor from canvas units to screen pixels (the root's scaler sets it).
    float ScaleFactor() const;
    void SetScaleFactor(float factor);
    // The camera whose viewport a screen-space canvas covers (null: the whole screen).
    const Camera* RenderCamera() const;
    // Size of the area the root canvas covers, in pixels.
    glm::vec2 ScreenSize() const;

    // Fits a root canvas to its screen (done by the layout phase each frame).
    void FitToScreen();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_scaleFactor = 1;
};

// Sets its canvas's scale factor from the screen size.
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Component {
public:
    static constexpr std::string_view kTypeName = "CanvasScaler";

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;                        // ConstantPixelSize
    glm::vec2 referenceResolution{800, 600};      // ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;                 // 0: match width, 1: height, between: both

    // The factor for a screen of `screen` pixels.
    float FactorFor(glm::vec2 screen) const;
};

// Fades and blocks a subtree: alpha multiplies with the groups above unless `ignoreParentGroups`.
class CanvasGroup : public Component {
public:
    static constexpr std::string_view kTypeName = "CanvasGroup";

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // What the groups on `object` and above it make of it.
    static float EffectiveAlpha(const SceneObject& object);
    static bool IsInteractable(const SceneObject& object);
    static bool BlocksRaycasts(const SceneObject& object);
};

}  // namespace Vela::Engine
