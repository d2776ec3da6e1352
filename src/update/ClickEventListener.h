#pragma once
// A click listener on one object: a single callback, set (not added), so setting it again on
// every show of a panel never stacks callbacks. It takes clicks from the UI's event system.

#include <functional>

#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"

namespace Assets::Code::Scripts::Common {

class ClickEventListener : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "ClickEventListener";
    using ClickCallback = std::function<void(Vela::Engine::Ref<Vela::Engine::SceneObject> clicked,
                                             const Vela::Engine::PointerEventData&)>;

    ClickEventListener() : EventHandler(Vela::Engine::kPointerClick) {}

    // The object's listener, added when it has none; null for no object.
    static Vela::Engine::Ref<ClickEventListener> Get(Vela::Engine::Ref<Vela::Engine::SceneObject> object);

    ClickCallback onClick;

    void OnPointerClick(Vela::Engine::PointerEventData& data) override;
    void OnDestroy() override;
};

}  // namespace Assets::Code::Scripts::Common
