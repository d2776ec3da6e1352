#pragma once
// Lets clicks, presses and releases through: each goes on to the first object under the pointer
// (front first) that is no pass-through object itself, to the handler of that kind of event on
// it or on its nearest ancestor. `action`, when set, runs on every click before it is passed on.

#include <string_view>

#include "engine/core/Callback.h"
#include "engine/ui/EventData.h"

namespace UIEventModule {

class UIPassEvent : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "UIPassEvent";

    UIPassEvent();

    Vela::Engine::Callback<void()> action;

    void OnPointerClick(Vela::Engine::PointerEventData& data) override;
    void OnPointerDown(Vela::Engine::PointerEventData& data) override;
    void OnPointerUp(Vela::Engine::PointerEventData& data) override;
    void OnDestroy() override { action.Reset(); }

private:
    template <class Call>
    void PassEvent(const Vela::Engine::PointerEventData& data, Vela::Engine::EventMask event, Call&& call);

    // Set while an event is being passed on: the object found may be a child whose nearest
    // handler is this very object, which would pass the event back here for ever.
    bool m_passing = false;
};

}  // namespace UIEventModule
