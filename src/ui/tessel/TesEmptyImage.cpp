/*
 * Routes the relay's click, down and up events to the mask's two callbacks; down and up share
 * `_onPress`, as true and false.
 */
#include "ui/tessel/TesEmptyImage.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventRelay.h"

namespace Tessel::UI {

using namespace Vela::Engine;

void TesEmptyMask::OnCreate() {
    Graphic::OnCreate();
    // A relay already on the object is reused, and the mask's entries are added to it.
    Ref<EventRelay> relay = Owner().GetComponent<EventRelay>();
    if (!relay) relay = Owner().AddComponent<EventRelay>();
    if (!relay) return;
    Ref<TesEmptyMask> self(this);
    relay->AddEntry(RelayedEvent::PointerClick).callback.AddListener([self](PointerEventData&) {
        if (self) self->OnPointerClick();
    });
    relay->AddEntry(RelayedEvent::PointerDown).callback.AddListener([self](PointerEventData&) {
        if (self) self->OnPointerDown();
    });
    relay->AddEntry(RelayedEvent::PointerUp).callback.AddListener([self](PointerEventData&) {
        if (self) self->OnPointerUp();
    });
}

// Only the callbacks are dropped; the relay's listeners stay, and find nothing to call.
void TesEmptyMask::OnDestroy() {
    _onClick = nullptr;
    _onPress = nullptr;
}

}  // namespace Tessel::UI
