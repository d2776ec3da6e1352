#include "engine/render/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

namespace Vela::Engine {

void Renderer::OnEnable() {
    Owner().GetEngine().Rendering().AddRenderer(*this);
}

void Renderer::OnDisable() {
    Owner().GetEngine().Rendering().RemoveRenderer(*this);
}

}  // namespace Vela::Engine
