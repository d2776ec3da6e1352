#pragma once
// A light listener for buttons: clicks throttled to one per `_clickCd` seconds of game time,
// press and release, the update-selected moment, and a hold event once a press has lasted
// `_clickDownCd` seconds of frame time. Releasing does not cancel a hold being timed; an
// accepted click does. Extra handlers run only with their primary handler set, except those of
// update-selected ("onUpdateSelected"), which always run.

#include <functional>
#include <string_view>

#include "engine/core/Callback.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "lua/events/LuaFunDic.h"

namespace Assets::Code::Scripts::Common {

class LuaClickEventListener : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "LuaClickEventListener";
    using GameObject = Vela::Engine::Ref<Vela::Engine::SceneObject>;
    using PointerHandler = Vela::Engine::Callback<void(GameObject, const Vela::Engine::PointerEventData&)>;

    LuaClickEventListener();

    // The object's listener, added when it has none; null for no object.
    static Vela::Engine::Ref<LuaClickEventListener> Get(GameObject go);

    PointerHandler onClick, onClickDown, onClickDownDelay, onClickUp, onUpdateSelect;

    UIEventModule::LuaFunDic _luaFunDic;
    double _clickCd = 0.5;
    double clickTime = 0;  // game time from which the next click is accepted
    double _clickDownCd = 1.0;
    bool _bClickDown = false;
    double clickDownTime = 0;
    std::function<void()> _clickDownAction;
    Vela::Engine::PointerEventData _clickDownEvent;  // a copy of the press that started the hold

    void AddEventListener(std::string_view eventName, Vela::Engine::ScriptFunction luaFunction) {
        _luaFunDic.Add(eventName, std::move(luaFunction));
    }
    void RemoveEventListener(std::string_view eventName, Vela::Engine::ScriptFunction luaFunction) {
        _luaFunDic.Remove(eventName, luaFunction);
    }
    // Written by scripts, never read back.
    void SetClickDuration(float seconds);
    void SetClickDownDuration(float seconds);

    // The click handling, also run without a pointer event (null: the handlers get a blank one).
    void OnClick(const Vela::Engine::PointerEventData* data);

    void OnPointerClick(Vela::Engine::PointerEventData& data) override { OnClick(&data); }
    void OnPointerDown(Vela::Engine::PointerEventData& data) override;
    void OnPointerUp(Vela::Engine::PointerEventData& data) override;
    void OnUpdateSelected() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // Delivers to a handler and its extras; false when a handler destroyed the listener.
    bool Send(const PointerHandler& handler, std::string_view key, const Vela::Engine::PointerEventData& data);
};

}  // namespace Assets::Code::Scripts::Common
