#pragma once
// Hands the UI events its object receives to listeners added at run time: a list of entries, each
// an event type with its own listener list. Several entries may share a type; each is called, in
// list order. The object takes exactly the event types that have an entry. Events without pointer
// data (select, submit, ...) pass a blank one.

#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {

enum class RelayedEvent {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    Select,
    Deselect,
    UpdateSelected,
    Move,
    Submit,
    Cancel,
};

class EventRelay : public EventHandler {
public:
    static constexpr std::string_view kTypeName = "EventRelay";

    struct Entry {
        RelayedEvent eventId = RelayedEvent::PointerClick;
        UiEvent<PointerEventData&> callback;
    };

    // The entries in order; an entry's listeners may be changed at any time.
    std::vector<Entry>& Entries() { return m_entries; }
    // The first entry of that type, or null.
    Entry* FindEntry(RelayedEvent type);
    // A new entry at the end of the list.
    Entry& AddEntry(RelayedEvent type);

    void OnPointerEnter(PointerEventData& data) override { Relay(RelayedEvent::PointerEnter, data); }
    void OnPointerExit(PointerEventData& data) override { Relay(RelayedEvent::PointerExit, data); }
    void OnPointerDown(PointerEventData& data) override { Relay(RelayedEvent::PointerDown, data); }
    void OnPointerUp(PointerEventData& data) override { Relay(RelayedEvent::PointerUp, data); }
    void OnPointerClick(PointerEventData& data) override { Relay(RelayedEvent::PointerClick, data); }
    void OnInitializePotentialDrag(PointerEventData& data) override {
        Relay(RelayedEvent::InitializePotentialDrag, data);
    }
    void OnBeginDrag(PointerEventData& data) override { Relay(RelayedEvent::BeginDrag, data); }
    void OnDrag(PointerEventData& data) override { Relay(RelayedEvent::Drag, data); }
    void OnEndDrag(PointerEventData& data) override { Relay(RelayedEvent::EndDrag, data); }
    void OnDrop(PointerEventData& data) override { Relay(RelayedEvent::Drop, data); }
    void OnScroll(PointerEventData& data) override { Relay(RelayedEvent::Scroll, data); }
    void OnSelect() override { RelayBlank(RelayedEvent::Select); }
    void OnDeselect() override { RelayBlank(RelayedEvent::Deselect); }
    void OnUpdateSelected() override { RelayBlank(RelayedEvent::UpdateSelected); }
    void OnMove(AxisEventData&) override { RelayBlank(RelayedEvent::Move); }
    void OnSubmit() override { RelayBlank(RelayedEvent::Submit); }
    void OnCancel() override { RelayBlank(RelayedEvent::Cancel); }

private:
    void Relay(RelayedEvent type, PointerEventData& data);
    void RelayBlank(RelayedEvent type) {
        PointerEventData blank;
        Relay(type, blank);
    }

    std::vector<Entry> m_entries;
};

}  // namespace Vela::Engine
