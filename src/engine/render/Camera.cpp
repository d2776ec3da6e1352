/*
 * Works out the viewport's aspect ratio and keeps the camera registered with the engine's render
 * world from OnEnable until OnDisable.
 */
#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

namespace Vela::Engine {

float Camera::Aspect() const {
    const float width = static_cast<float>(Screen::Width()) * rect.width;
    const float height = static_cast<float>(Screen::Height()) * rect.height;
    // Written as negated comparisons so that a NaN side also gives 0.
    if (!(width > 0) || !(height > 0)) return 0;
    return width / height;
}

void Camera::OnEnable() {
    Owner().GetEngine().Rendering().AddCamera(*this);
}

void Camera::OnDisable() {
    Owner().GetEngine().Rendering().RemoveCamera(*this);
}

}  // namespace Vela::Engine
