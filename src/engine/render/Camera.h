#pragma once
// A camera: what part of the screen it draws to, in which order, and what it sees. Headless: it
// records state, and while enabled (and its object active) the engine's visibility pass
// (RenderWorld.h) tests every renderer against its view.
//
// It looks along its transform's forward axis (+z) with its up axis (+y) up. The view is a
// perspective frustum of `fieldOfView` (vertical, degrees) or, when `orthographic`, a box of
// half-height `orthographicSize`; both from `nearClipPlane` to `farClipPlane` along the view, with
// the aspect of its viewport rectangle on the screen. Only objects whose layer's bit is set in
// `cullingMask` are seen.

#include "engine/core/Component.h"
#include "engine/core/Geometry.h"

namespace Vela::Engine {

class Camera : public Component {
public:
    static constexpr std::string_view kTypeName = "Camera";

    // Normalised viewport rectangle (0..1 of the screen).
    Rect rect{0, 0, 1, 1};
    float depth = 0;
    int cullingMask = -1;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;

    // Width over height of the viewport on the current screen; 0 when it has no area.
    float Aspect() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Vela::Engine
