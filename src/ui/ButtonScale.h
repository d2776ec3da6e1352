#pragma once
// A simple press feedback: the object's rectangle shrinks to `zoomScale` at once while pressed and
// is back at scale one when released. (The sound it may play waits for the engine's audio sources.)

#include "engine/ui/EventData.h"

class ButtonScale : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "ButtonScale";

    ButtonScale();

    float zoomScale = 0.9f;

    void OnStart() override;
    void OnPointerDown(Vela::Engine::PointerEventData&) override;
    void OnPointerUp(Vela::Engine::PointerEventData&) override;
};
