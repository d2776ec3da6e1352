/*
 * Passes copying on to the extension helper and destruction to the current engine, so a destroy
 * call without a running engine does nothing.
 */
#include "ui/tessel/TesselTools.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "util/ExtensionMethod.h"

namespace Tessel::UI {

using namespace Vela::Engine;

Ref<SceneObject> TesselTools::AddChild(Ref<SceneObject> parent, Ref<SceneObject> templ) {
    return Vela::Tool::ExtensionMethod::AddChild(parent, templ);
}

void TesselTools::Destroy(Ref<Object> obj) {
    Object* target = obj.Get();
    if (!target) return;
    Engine* engine = Engine::Current();
    if (!engine) return;
    Ref<SceneObject> object = RefCast<SceneObject>(obj);
    // A rectangle transform stands for its owner: passing one removes the whole object, not just
    // that component.
    if (Ref<RectTransform> rect = RefCast<RectTransform>(obj)) object = rect->OwnerRef();
    if (object) {
        object->SetParent({}, false);
        engine->Destroy(*object);
        return;
    }
    engine->Destroy(*target);
}

}  // namespace Tessel::UI
