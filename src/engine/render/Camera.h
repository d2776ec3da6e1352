#pragma once
// A camera: what part of the screen it draws to and in which order. Headless: it records state.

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

};

}  // namespace Vela::Engine
