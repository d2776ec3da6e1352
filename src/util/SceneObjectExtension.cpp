/*
 * Walks a scene object's tree depth first to change layers or switch renderers. The public methods
 * check their input once, then pass a reference to helpers that rely on those checks. The overload
 * taking a name resolves it to a number and continues through the numeric one, so both share the
 * same range check and walk.
 */
#include "util/SceneObjectExtension.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/LayerNames.h"
#include "engine/render/Renderer.h"

namespace Vela::Tool {

using Engine::Ref;
using Engine::SceneObject;

namespace {

void SetLayerDown(SceneObject& object, int layer) {
    // The root is set without a test, so a root already on the layer still has its children
    // visited.
    object.SetLayer(layer);
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        Ref<SceneObject> child = object.Child(i);
        if (child && child->Layer() != layer) SetLayerDown(*child, layer);
    }
}

void SetRenderersDown(SceneObject& object, bool enabled) {
    // Ends the walk for this branch: an inactive object and its whole subtree keep their renderer
    // states, even children whose own flag is on.
    if (!object.ActiveSelf()) return;
    for (const Ref<Engine::Renderer>& renderer : object.GetComponents<Engine::Renderer>())
        renderer->SetEnabled(enabled);
    for (size_t i = 0; i < object.ChildCount(); ++i)
        if (Ref<SceneObject> child = object.Child(i)) SetRenderersDown(*child, enabled);
}

}  // namespace

void SceneObjectExtension::SetLayerRecursively(Ref<SceneObject> go, int layer) {
    if (!go) return;
    if (layer < 0 || layer >= Engine::kLayerCount) {
        Engine::Log::Error("SetLayerRecursively: there is no layer " + std::to_string(layer));
        return;
    }
    SetLayerDown(*go, layer);
}

void SceneObjectExtension::SetLayerRecursively(Ref<SceneObject> go, std::string_view layerName) {
    const int layer = Engine::LayerNames::NameToLayer(layerName);
    if (layer < 0) {
        Engine::Log::Error("SetLayerRecursively: no layer is named " + Engine::QuotedForLog(layerName));
        return;
    }
    SetLayerRecursively(go, layer);
}

void SceneObjectExtension::SetRendererEnabledRecursive(Ref<SceneObject> go, bool enabled) {
    // The walk below tests only each object's own flag, so the state inherited from above `go` has
    // to be tested here.
    if (!go || !go->ActiveInHierarchy()) return;
    SetRenderersDown(*go, enabled);
}

}  // namespace Vela::Tool
