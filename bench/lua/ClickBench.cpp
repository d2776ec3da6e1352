// A click on a widget with a script listener: what `LuaUiEventListener` pays to hand one click to
// a Lua primary handler and ten extra handlers, against a hand-written C API caller doing the
// same in the same state.

#include <lua.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "BenchTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "lua/LuaManager.h"
#include "lua/binding/LuaState.h"
#include "lua/binding/LuaValues.h"
#include "lua/events/LuaUiEventListener.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

constexpr int kHandlers = 11;

// The C API's side builds the event as a script sees it: a table of the same fields, the
// vectors as two-number tables, the objects as the same handle.
void SetNumber(lua_State* L, const char* field, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
}

void SetVector(lua_State* L, const char* field, glm::vec2 v) {
    lua_createtable(L, 0, 2);
    SetNumber(L, "x", v.x);
    SetNumber(L, "y", v.y);
    lua_setfield(L, -2, field);
}

void PushEvent(lua_State* L, const Engine::PointerEventData& data, int handle) {
    lua_createtable(L, 0, 14);
    SetNumber(L, "pointerId", data.pointerId);
    SetNumber(L, "button", static_cast<int>(data.button));
    SetVector(L, "position", data.position);
    SetVector(L, "delta", data.delta);
    SetVector(L, "pressPosition", data.pressPosition);
    SetVector(L, "scrollDelta", data.scrollDelta);
    for (const char* field : {"pointerEnter", "pointerPress", "rawPointerPress"}) {
        lua_pushvalue(L, handle);
        lua_setfield(L, -2, field);
    }
    lua_pushnil(L);
    lua_setfield(L, -2, "pointerDrag");
    SetNumber(L, "clickCount", data.clickCount);
    SetNumber(L, "clickTime", data.clickTime);
    for (auto [field, value] : {std::pair{"dragging", data.dragging}, std::pair{"used", data.used}}) {
        lua_pushboolean(L, value);
        lua_setfield(L, -2, field);
    }
}

}  // namespace

// One click through the listener (`OnPointerClick`, as the event system calls it; the double-click
// window is off, so each is a single click): `onClick` and ten extras under "onClick", each a Lua
// function counting its calls. The reference: the C API by hand, in the same state, per click:
// the event built once as a table of the same fields, then for each of the same eleven functions
// `lua_rawgeti`, the object handle and the event pushed, `lua_pcall`.
VELA_BENCH_FIGURE("lua.click_11_handlers_vs_capi") {
    Engine::Engine engine;
    Engine::Ref<Engine::SceneObject> host = engine.CreateObject("ClickBench");
    Engine::Ref<Qorvn::LuaManager> manager = host->AddComponent<Qorvn::LuaManager>();
    {
        Engine::LogCapture quiet;  // no resource manager and no Client.lua: those lines stay off the console
        manager->InitStart();
    }
    if (!manager->IsLuaRun() || !manager->State()) throw std::runtime_error("the Lua state did not start");
    lua_State* L = manager->State()->Raw();
    if (luaL_dostring(L, R"(
        calls = 0
        Handlers = {}
        for i = 1, 11 do Handlers[i] = function(go, event) calls = calls + 1 end end
        function Attach(l)
            l.onClick = Handlers[1]
            for i = 2, 11 do l:AddEventListener("onClick", Handlers[i]) end
        end
    )") != 0)
        throw std::runtime_error(std::string("lua: ") + lua_tostring(L, -1));

    Engine::Ref<Engine::SceneObject> button = engine.CreateObject("Button");
    Engine::Ref<UIEventModule::LuaUiEventListener> listener = button->AddComponent<UIEventModule::LuaUiEventListener>();
    listener->SetClickCd(0);
    manager->CallFunction("Attach", listener);

    Engine::PointerEventData data;
    data.position = data.pressPosition = {120, 80};
    data.pointerEnter = data.pointerPress = data.rawPointerPress = button;
    data.clickCount = 1;
    data.clickTime = 1.5;

    // The reference's functions and handle, looked up once.
    int functions[kHandlers];
    for (int i = 0; i < kHandlers; ++i) {
        lua_getglobal(L, "Handlers");
        lua_rawgeti(L, -1, i + 1);
        functions[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    Qorvn::Binding::LuaSink(manager->State()->Context()).ObjectHandle(button.Get());
    const int handle = luaL_ref(L, LUA_REGISTRYINDEX);

    std::uint64_t clicks = 0;
    lua_pushinteger(L, 0);
    lua_setglobal(L, "calls");
    Engine::LogCapture errors;
    const auto timing = Bench::MeasurePair(
        [&] {
            listener->OnPointerClick(data);
            ++clicks;
        },
        [&] {
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, handle);
            const int go = lua_gettop(L);
            PushEvent(L, data, go);
            const int event = lua_gettop(L);
            for (int function : functions) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, function);
                lua_pushvalue(L, go);
                lua_pushvalue(L, event);
                if (lua_pcall(L, 2, 0, 0) != 0) throw std::runtime_error("lua: " + std::string(lua_tostring(L, -1)));
            }
            lua_settop(L, top);
            ++clicks;
        });
    lua_getglobal(L, "calls");
    const auto counted = static_cast<std::uint64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    for (int function : functions) luaL_unref(L, LUA_REGISTRYINDEX, function);
    luaL_unref(L, LUA_REGISTRYINDEX, handle);
    if (!errors.Entries().empty()) throw std::runtime_error("a click logged: " + errors.Entries().front().message);
    if (counted != clicks * kHandlers) throw std::runtime_error("not every click reached all eleven handlers");
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/click", .target = 2};
}
