/*
 * Turns pointer events into scale tweens, click callbacks and echoes. Press and release share
 * `_isUp` and `_inMin`, which settle whether the release or the end of the press tween starts the
 * way back. Clicks pass through `_canClick`, which a timed task reopens. Timers and tweens outlast
 * the call that starts them, so their callbacks check the button reference first.
 */
#include "ui/tessel/BaseButton.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "ui/tessel/TesselTools.h"

namespace Tessel::UI {

using namespace Vela::Engine;

namespace {

constexpr double kClickLockSeconds = 0.5;

Task WaitThen(double seconds, std::function<void()> then) {
    co_await Seconds(seconds);
    then();
}

}  // namespace

BaseButton::BaseButton() : EventHandler(kPointerDown | kPointerUp | kPointerClick) {}

void BaseButton::StartUp() {
    if (_mStarted) return;
    _mStarted = true;
    if (!_tweenTarget) _tweenTarget = Owner().GetComponent<RectTransform>();
    // Read just once, before the first press tween; read later, it could take a shrunken scale for
    // the resting one.
    if (_tweenTarget) _mScale = _tweenTarget->GetTransform().LocalScale();
}

void BaseButton::OnEnable() {
    _canClick = true;
}

void BaseButton::OnDisable() {
    _canClick = false;
    // A lock task left running could reopen `_canClick` while the button is disabled.
    if (m_lockRunning) StopTask(m_clickLock);
    m_lockRunning = false;
}

void BaseButton::OnDestroy() {
    _onClick = nullptr;
    _onDelay = nullptr;
}

void BaseButton::OnPress(bool pressed) {
    if (!Enabled() || !showScale) return;
    if (!_mStarted) StartUp();
    _isUp = !pressed;
    if (!_tweenTarget) return;
    if (pressed) {
        if (_tweener.IsPlaying()) _tweener.Kill(false);
        Ref<BaseButton> self(this);
        _tweener = Tweens::ScaleTo(_tweenTarget->OwnerRef(), scale, _pressedDuration).OnComplete([self] {
            if (!self) return;
            self->_inMin = true;
            // The pointer went up before the tween ended: with the default 0.2 s, a release at 0.1
            // s starts growing back only at 0.2 s.
            if (self->_isUp) self->Release();
        });
    } else if (_inMin) {
        Release();
    }
}

void BaseButton::Release() {
    _inMin = false;
    if (_tweenTarget) Tweens::ScaleTo(_tweenTarget->OwnerRef(), _mScale, _pressedDuration);
}

void BaseButton::Click() {
    if (!_mStarted) StartUp();
    // Stands before the lock test, so a locked click sends its echo too.
    if (_showDiverge) SendEcho();
    if (_canClick) {
        // Closed before the callback, so a click raised from inside it is not accepted again.
        _canClick = false;
        if (_onClick) _onClick(Ref<BaseButton>(this));
        // The callback may have disabled or destroyed the button.
        if (!Enabled() || !Owner().ActiveInHierarchy()) return;
        m_lockRunning = true;
        Ref<BaseButton> self(this);
        m_clickLock = StartTask(WaitThen(kClickLockSeconds, [self] {
            if (!self) return;
            self->_canClick = true;
            self->m_lockRunning = false;
        }));
    }
}

void BaseButton::SendEcho() {
    // Without a target there is neither an echo nor a call of `_onDelay`.
    if (!_tweenTarget) return;
    SceneObject& target = _tweenTarget->Owner();
    const double seconds = 4.0 * double(_divergeDuration);
    Ref<SceneObject> echo = TesselTools::AddChild(target.Parent(), target.Self());
    if (echo) {
        // The copy carries this script when the target is the button's own object; it is removed
        // so that the echo does not act as a button.
        if (Ref<BaseButton> copied = echo->GetComponent<BaseButton>()) Owner().GetEngine().Destroy(*copied);
        echo->GetTransform().SetLocalPosition(target.GetTransform().LocalPosition());
        Ref<CanvasGroup> group = echo->GetComponent<CanvasGroup>();
        if (!group) group = echo->AddComponent<CanvasGroup>();
        // The echo lies over the button: it must not take the clicks that follow it.
        if (group) group->blocksRaycasts = false;
        Tweens::FadeTo(group, 0, float(seconds));
        // The echo ends with its growth.
        Tweens::ScaleTo(echo, _diverge, float(seconds)).OnComplete([echo] {
            if (echo) TesselTools::Destroy(echo);
        });
    }
    Ref<BaseButton> self(this);
    // Timed apart from the echo's tween, so `_onDelay` is called after the same 0.8 s (by default)
    // even if no copy could be made.
    StartTask(WaitThen(seconds, [self] {
        if (self && self->_onDelay) self->_onDelay(self);
    }));
}

}  // namespace Tessel::UI
