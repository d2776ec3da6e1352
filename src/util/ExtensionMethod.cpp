#include "util/ExtensionMethod.h"

#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"

namespace Vela::Tool {

using Engine::Ref;
using Engine::SceneObject;

Ref<SceneObject> ExtensionMethod::AddChild(Ref<SceneObject> parent, Ref<SceneObject> templ) {
    if (!templ) return {};
    Ref<SceneObject> copy = Engine::Instantiate(*templ);
    if (!copy || !parent) return copy;
    copy->SetParent(parent, false);
    Engine::Transform& transform = copy->GetTransform();
    transform.SetLocalPose(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    copy->SetLayer(parent->Layer());
    return copy;
}

}  // namespace Vela::Tool
