#pragma once
// Layers and renderer switches over a scene object's tree.

#include <string_view>

#include "engine/core/Object.h"

namespace Vela::Engine {
class SceneObject;
}

namespace Vela::Tool {

class SceneObjectExtension {
public:
    // Puts the object on `layer`, then each child that is not on it yet, recursively: a child
    // already on the layer keeps its whole subtree as it is.
    static void SetLayerRecursively(Engine::Ref<Engine::SceneObject> go, int layer);
    // The same by layer name; a name no layer has changes nothing and logs an error.
    static void SetLayerRecursively(Engine::Ref<Engine::SceneObject> go, std::string_view layerName);
    // Enables or disables every renderer in the active part of the tree.
    static void SetRendererEnabledRecursive(Engine::Ref<Engine::SceneObject> go, bool enabled);
};

}  // namespace Vela::Tool
