/*
 * Turns pointer callbacks into calls of script handlers, each through Send, which runs the primary
 * handler and the extras filed under its key. A press arms a hold that OnUpdate advances by frame
 * time until it fires once, while clicks are throttled against game time; an accepted click also
 * disarms the hold. Handlers may destroy the listener, so state is settled before a call or the
 * result of Send is checked before members are used again.
 */
#include "lua/events/LuaClickEventListener.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "lua/events/Deliver.h"

namespace Assets::Code::Scripts::Common {

using namespace Vela::Engine;

namespace {

// A duration that is not a finite number would shut the throttle (or the hold) for good.
bool FiniteSeconds(float seconds, std::string_view property) {
    if (std::isfinite(seconds)) return true;
    Log::Error("LuaClickEventListener." + std::string(property) + " needs a finite number of seconds");
    return false;
}

}  // namespace

LuaClickEventListener::LuaClickEventListener() : EventHandler(kPointerClick | kPointerDown | kPointerUp | kUpdateSelected) {}

Ref<LuaClickEventListener> LuaClickEventListener::Get(GameObject go) {
    if (!go) return {};
    if (Ref<LuaClickEventListener> listener = go->GetComponent<LuaClickEventListener>()) return listener;
    return go->AddComponent<LuaClickEventListener>();
}

bool LuaClickEventListener::Send(const PointerHandler& handler, std::string_view key, const PointerEventData& data) {
    return UIEventModule::Deliver(*this, handler, _luaFunDic, key, OwnerRef(), data);
}

void LuaClickEventListener::SetClickDuration(float seconds) {
    // A rejected value leaves the previous duration in force. Zero is accepted and means no
    // throttling, since the next click time then equals the current time.
    if (FiniteSeconds(seconds, "clickDuration")) _clickCd = seconds;
}

void LuaClickEventListener::SetClickDownDuration(float seconds) {
    if (FiniteSeconds(seconds, "clickDownDuration")) _clickDownCd = seconds;
}

void LuaClickEventListener::OnClick(const PointerEventData* data) {
    const double now = Owner().GetEngine().Time();
    // With the default 0.5, a click at 10.0 blocks those before 10.5; one at 10.3 is dropped and
    // one at exactly 10.5 passes. A click without a primary handler starts no new window.
    if (!onClick || clickTime > now) return;
    _bClickDown = false;
    clickDownTime = 0;
    clickTime = now + _clickCd;
    const PointerEventData blank;
    Send(onClick, "onClick", data ? *data : blank);
}

void LuaClickEventListener::OnPointerDown(PointerEventData& data) {
    // An unset onClickDown counts as delivered, so a hold can be timed with onClickDownDelay
    // alone.
    if (!Send(onClickDown, "onClickDown", data)) return;
    if (!onClickDownDelay) return;
    // The hold fires in a later frame, when the caller's event data may be gone, so it needs its
    // own copy.
    _clickDownEvent = data;
    _bClickDown = true;
    _clickDownAction = [this] { Send(onClickDownDelay, "onClickDownDelay", _clickDownEvent); };
}

void LuaClickEventListener::OnPointerUp(PointerEventData& data) { Send(onClickUp, "onClickUp", data); }

void LuaClickEventListener::OnUpdateSelected() {
    const PointerEventData blank;
    // Its extras run whether or not the primary handler is set; with it set, Send runs them.
    if (onUpdateSelect)
        Send(onUpdateSelect, "onUpdateSelected", blank);
    else
        UIEventModule::DeliverExtras(*this, _luaFunDic, "onUpdateSelected", OwnerRef(), blank);
}

void LuaClickEventListener::OnUpdate() {
    if (!_bClickDown) return;
    clickDownTime += Owner().GetEngine().DeltaTime();
    if (clickDownTime < _clickDownCd) return;
    // Disarmed before the action runs, so one press fires once and a press made inside the handler
    // starts from zero.
    _bClickDown = false;
    clickDownTime = 0;
    // The action captures this listener; a copy runs so a handler that presses again may re-arm it.
    if (const std::function<void()> action = _clickDownAction) action();
}

void LuaClickEventListener::OnDestroy() {
    for (PointerHandler* handler : {&onClick, &onClickDown, &onClickDownDelay, &onClickUp, &onUpdateSelect})
        handler->Reset();
    // The action captures a bare pointer to this listener, so it must not outlive it.
    _clickDownAction = nullptr;
    _bClickDown = false;
    _luaFunDic.Clear();
}

}  // namespace Assets::Code::Scripts::Common
