#include "update/ClickEventListener.h"

namespace Assets::Code::Scripts::Common {

using namespace Vela::Engine;

Ref<ClickEventListener> ClickEventListener::Get(Ref<SceneObject> object) {
    if (!object) return {};
    if (Ref<ClickEventListener> listener = object->GetComponent<ClickEventListener>()) return listener;
    return object->AddComponent<ClickEventListener>();
}

void ClickEventListener::OnPointerClick(PointerEventData& data) {
    // A copy: the callback may set a new one (or destroy the object) while it runs.
    if (ClickCallback callback = onClick) callback(OwnerRef(), data);
}

void ClickEventListener::OnDestroy() {
    onClick = nullptr;
}

}  // namespace Assets::Code::Scripts::Common
