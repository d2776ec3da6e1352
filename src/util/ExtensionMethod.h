#pragma once
// Scene-object conveniences the framework's components share.

#include "engine/core/Object.h"

namespace Vela::Engine {
class SceneObject;
}

namespace Vela::Tool {

class ExtensionMethod {
public:
    // A copy of `templ` attached under `parent` with a zero local pose, unit scale and the parent's
    // layer. Without a parent (or a template) the copy, if any, is returned unattached.
    static Engine::Ref<Engine::SceneObject> AddChild(Engine::Ref<Engine::SceneObject> parent,
                                                     Engine::Ref<Engine::SceneObject> templ);
};

}  // namespace Vela::Tool
