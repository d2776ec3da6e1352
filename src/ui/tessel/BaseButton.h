#pragma once
// A click target with press-scale feedback, an optional expanding echo on click and a click lock.
//
// Pressing tweens the target's local scale to `scale` (absolute: a target resting at 2 shrinks to
// 0.9, not 1.8) over `_pressedDuration`; releasing tweens it back to the resting scale, once the
// press tween has completed. A click calls `onClick` unless a click was accepted less than 0.5 s
// ago; with `_showDiverge` every click (locked or not) also sends an echo — a copy of the target
// that grows to `_diverge` and fades out over 4 × `_divergeDuration` — and calls `onDelay` when
// the echo is over. Disabling closes the lock; enabling opens it.

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Callback.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"

namespace Vela::Engine {
class RectTransform;
}

namespace Tessel::UI {

class BaseButton : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "BaseButton";
    using Callback = Vela::Engine::Callback<void(Vela::Engine::Ref<BaseButton>)>;

    BaseButton();

    Vela::Engine::Ref<Vela::Engine::RectTransform> _tweenTarget;
    bool showScale = true;
    glm::vec3 scale{0.9f, 0.9f, 0.9f};
    float _pressedDuration = 0.2f;
    bool _showDiverge = false;
    glm::vec3 _diverge{1.15f, 1.4f, 1.1f};
    float _divergeDuration = 0.2f;
    glm::vec3 _mScale{1.0f};
    bool _mStarted = false;
    bool _isUp = false;
    bool _inMin = false;
    Vela::Engine::Tween _tweener;
    bool _canClick = true;
    Callback _onClick;
    Callback _onDelay;

    const Callback& onClick() const { return _onClick; }
    void SetOnClick(Callback callback) { _onClick = std::move(callback); }
    const Callback& onDelay() const { return _onDelay; }
    void SetOnDelay(Callback callback) { _onDelay = std::move(callback); }

    // The pointer handlers; the event data is not read, so scripts call the forms without it.
    void OnPointerDown(Vela::Engine::PointerEventData&) override { OnPress(true); }
    void OnPointerUp(Vela::Engine::PointerEventData&) override { OnPress(false); }
    void OnPointerClick(Vela::Engine::PointerEventData&) override { Click(); }
    void PointerDown() { OnPress(true); }
    void PointerUp() { OnPress(false); }
    void PointerClick() { Click(); }

    void OnStart() override { StartUp(); }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StartUp();
    void OnPress(bool pressed);
    void Release();
    void Click();
    void SendEcho();

    Vela::Engine::TaskHandle m_clickLock;
    bool m_lockRunning = false;
};

}  // namespace Tessel::UI
