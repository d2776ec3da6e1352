/*
 * Forwards a pointer event to what lies under it by casting again at the event's position and
 * executing the same kind of event on the hit object's hierarchy. A flag held during the
 * forwarding stops events that come back here.
 */
#include "lua/events/UIPassEvent.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"

namespace UIEventModule {

using namespace Vela::Engine;

UIPassEvent::UIPassEvent() : EventHandler(kPointerClick | kPointerDown | kPointerUp) {}

template <class Call>
void UIPassEvent::PassEvent(const PointerEventData& data, EventMask event, Call&& call) {
    if (m_passing) return;
    Ref<EventSystem> events = EventSystem::Current();
    if (!events) return;
    // Only the first eligible hit is tried; the search ends there even if nothing in its hierarchy
    // handles the event.
    for (const RaycastResult& hit : events->RaycastAll(data.position)) {
        if (!hit.gameObject || hit.gameObject->GetComponent<UIPassEvent>()) continue;
        Ref<UIPassEvent> alive(this);
        m_passing = true;
        EventSystem::ExecuteHierarchy(hit.gameObject.Get(), event, call);
        // The forwarded handler may have destroyed this object, so the flag is cleared only if it
        // still exists.
        if (alive) m_passing = false;
        return;
    }
}

void UIPassEvent::OnPointerClick(PointerEventData& data) {
    if (m_passing) return;  // our own click, passed back to us
    Ref<UIPassEvent> alive(this);
    // Runs a copy, so the callback may replace or reset action while running.
    if (const Callback<void()> run = action) run();
    if (!alive) return;
    PassEvent(data, kPointerClick, [&](EventHandler& handler) { handler.OnPointerClick(data); });
}

void UIPassEvent::OnPointerDown(PointerEventData& data) {
    PassEvent(data, kPointerDown, [&](EventHandler& handler) { handler.OnPointerDown(data); });
}

void UIPassEvent::OnPointerUp(PointerEventData& data) {
    PassEvent(data, kPointerUp, [&](EventHandler& handler) { handler.OnPointerUp(data); });
}

}  // namespace UIEventModule
