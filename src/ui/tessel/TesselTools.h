#pragma once
// Instantiate-under-parent and a destroy that takes the object out of its parent at once.

#include <string_view>

#include "engine/core/Object.h"

namespace Vela::Engine {
class SceneObject;
}

namespace Tessel::UI {

class TesselTools {
public:
    static constexpr std::string_view kTypeName = "TesselTools";
    // A copy of `templ` under `parent` with a zero local pose, unit scale and the parent's layer;
    // unattached without a parent.
    static Vela::Engine::Ref<Vela::Engine::SceneObject> AddChild(
        Vela::Engine::Ref<Vela::Engine::SceneObject> parent,
        Vela::Engine::Ref<Vela::Engine::SceneObject> templ);
    // A scene object (or the object of a rectangle transform) is detached from its parent now and
    // destroyed at the end of the frame, so the parent's child count drops at once; anything else
    // (a component, an asset) is destroyed at the end of the frame. A missing or destroyed object
    // is ignored. (The engine always runs in play mode, so nothing is destroyed immediately.)
    static void Destroy(Vela::Engine::Ref<Vela::Engine::Object> obj);
};

}  // namespace Tessel::UI
