#pragma once
// What draws an object outside the UI (meshes, particles, trails). Headless: it records the state
// the drawing would use. `sortingOrder` places it among the renderers and canvases of its sorting
// layer: higher is drawn later, in front.

#include "engine/core/Component.h"

namespace Vela::Engine {

class Renderer : public Component {
public:
    static constexpr std::string_view kTypeName = "Renderer";

    int sortingOrder = 0;
};

}  // namespace Vela::Engine
