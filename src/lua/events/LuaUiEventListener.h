#pragma once
// Hands every UI event of its object to script functions: pointer enter, exit, down, up and click,
// drags and drops, scroll, submit, and the values of the object's toggle, slider, scrollbar,
// dropdown and input field. On top of the raw events it tells double clicks (a second click
// within `_clickCd` seconds of real time), simple taps (released less than 30 pixels from the
// press), long presses (such a tap after more than two seconds; seen only at release) and the
// press state (`onPress`: 1 down, 2 up, 3 up after the pointer left the object).
//
// Each event has a primary handler and extra handlers added by name; the extras run only when
// the primary handler is set. Scripts add the listener with `Get(go)`.

#include <string>
#include <string_view>
#include <type_traits>

#include <glm/glm.hpp>

#include "engine/core/Callback.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "lua/events/LuaFunDic.h"

namespace UIEventModule {

class LuaUiEventListener : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "LuaUiEventListener";
    using GameObject = Vela::Engine::Ref<Vela::Engine::SceneObject>;
    using PointerHandler = Vela::Engine::Callback<void(GameObject, const Vela::Engine::PointerEventData&)>;
    using IntHandler = Vela::Engine::Callback<void(GameObject, int)>;
    using BoolHandler = Vela::Engine::Callback<void(GameObject, bool)>;
    using FloatHandler = Vela::Engine::Callback<void(GameObject, float)>;
    using TextHandler = Vela::Engine::Callback<void(GameObject, const std::string&)>;

    // A press released this close (squared pixels) to where it went down is a tap.
    static constexpr float kTapDistanceSquared = 900.0f;
    // A tap held longer than this (real seconds) is also a long press.
    static constexpr double kLongPressSeconds = 2.0;

    LuaUiEventListener();

    // The object's listener, added when it has none; null for no object.
    static Vela::Engine::Ref<LuaUiEventListener> Get(GameObject go);

    PointerHandler onBeginDrag, onDrag, onDrop, onEndDrag;
    PointerHandler onClick, onDoubleClick;
    PointerHandler onPointerEnter, onPointerExit, onScroll, onPointerDown, onPointerUp;
    IntHandler onPress;
    PointerHandler onSimpleTap, onLongPress, onSubmit;
    BoolHandler onToggleChanged;
    FloatHandler onSliderChanged, onScrollbarChanged;
    IntHandler onDrapDownChanged;
    TextHandler onInputFieldChanged;

    LuaFunDic _luaFunDic;
    bool isExit = false;
    double curClickTime = 0;  // real time since start-up of the last click
    double _clickCd = 0.2;
    glm::vec2 lastPos{0.0f};  // where the last press went down
    glm::vec2 CurPos{0.0f};   // where the last press was released
    double _curPointerEnterTime = 0;  // real time since start-up of the last press

    void AddEventListener(std::string_view eventName, Vela::Engine::ScriptFunction luaFunction) {
        _luaFunDic.Add(eventName, std::move(luaFunction));
    }
    void RemoveEventListener(std::string_view eventName, Vela::Engine::ScriptFunction luaFunction) {
        _luaFunDic.Remove(eventName, luaFunction);
    }
    void SetClickCd(float val);

    void OnPointerEnter(Vela::Engine::PointerEventData& data) override;
    void OnPointerExit(Vela::Engine::PointerEventData& data) override;
    void OnPointerDown(Vela::Engine::PointerEventData& data) override;
    void OnPointerUp(Vela::Engine::PointerEventData& data) override;
    void OnPointerClick(Vela::Engine::PointerEventData& data) override;
    void OnBeginDrag(Vela::Engine::PointerEventData& data) override;
    void OnDrag(Vela::Engine::PointerEventData& data) override;
    void OnEndDrag(Vela::Engine::PointerEventData& data) override;
    void OnDrop(Vela::Engine::PointerEventData& data) override;
    void OnScroll(Vela::Engine::PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;
    void OnSubmit() override;
    void OnDestroy() override;

private:
    // Delivers to a handler and its extras; false when a handler destroyed the listener.
    template <class... A>
    bool Send(const Vela::Engine::Callback<void(GameObject, A...)>& handler, std::string_view key,
              const std::type_identity_t<A>&... args);
    double Now() const;
    void SendInputText();
};

}  // namespace UIEventModule
