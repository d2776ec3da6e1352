/*
 * Delivers UI event callbacks to listeners registered at run time. AddEntry appends an entry and
 * derives the component's event mask through MaskOf; that mask is what makes the event system
 * choose this object as a handler. Each incoming callback then ends in Relay, which invokes the
 * entries whose type matches.
 */
#include "engine/ui/EventRelay.h"

#include "engine/core/SceneObject.h"

namespace Vela::Engine {

namespace {

EventMask MaskOf(RelayedEvent type) {
    switch (type) {
        case RelayedEvent::PointerEnter:
            return kPointerEnter;
        case RelayedEvent::PointerExit:
            return kPointerExit;
        case RelayedEvent::PointerDown:
            return kPointerDown;
        case RelayedEvent::PointerUp:
            return kPointerUp;
        case RelayedEvent::PointerClick:
            return kPointerClick;
        case RelayedEvent::InitializePotentialDrag:
            return kInitializePotentialDrag;
        case RelayedEvent::BeginDrag:
            return kBeginDrag;
        case RelayedEvent::Drag:
            return kDrag;
        case RelayedEvent::EndDrag:
            return kEndDrag;
        case RelayedEvent::Drop:
            return kDrop;
        case RelayedEvent::Scroll:
            return kScroll;
        case RelayedEvent::Select:
            return kSelect;
        case RelayedEvent::Deselect:
            return kDeselect;
        case RelayedEvent::UpdateSelected:
            return kUpdateSelected;
        case RelayedEvent::Move:
            return kMove;
        case RelayedEvent::Submit:
            return kSubmit;
        case RelayedEvent::Cancel:
            return kCancel;
    }
    // Reached only by a value that is none of the enumerators, as the switch covers them all.
    return kPointerClick;
}

}  // namespace

EventRelay::Entry* EventRelay::FindEntry(RelayedEvent type) {
    for (Entry& entry : m_entries)
        if (entry.eventId == type) return &entry;
    return nullptr;
}

EventRelay::Entry& EventRelay::AddEntry(RelayedEvent type) {
    // Growing the vector can move its storage, so entry references and pointers handed out earlier
    // must not be kept across this call.
    m_entries.push_back(Entry{type, {}});
    // Built again from the whole list, so it also takes in changes made through Entries(). Entries
    // for Drag (bit 7) and Drop (bit 9) give 0x280.
    std::uint32_t handles = 0;
    for (const Entry& entry : m_entries) handles |= MaskOf(entry.eventId);
    SetHandles(handles);
    return m_entries.back();
}

void EventRelay::Relay(RelayedEvent type, PointerEventData& data) {
    // Listeners may add entries while they run: walk by index over the entries there were.
    const std::size_t count = m_entries.size();
    // The second bound covers a listener that removes entries.
    for (std::size_t i = 0; i < count && i < m_entries.size(); ++i)
        if (m_entries[i].eventId == type) {
            // Invoked on a copy: a listener that adds an entry may move the vector's storage, and
            // with it the callback being run.
            const UiEvent<PointerEventData&> callback = m_entries[i].callback;
            callback.Invoke(data);
        }
}

}  // namespace Vela::Engine
