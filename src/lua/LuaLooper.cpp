/*
 * Passes the engine's frame callbacks on to the scripts: each one names a global beat table, and
 * Fire calls that table's own "Fire" function. When no state runs, or the table or function is
 * absent, the beat is skipped and the Lua stack is left as it was.
 */
#include "lua/LuaLooper.h"

#include <lua.hpp>

#include "engine/core/Engine.h"
#include "lua/LuaManager.h"
#include "lua/binding/LuaCall.h"
#include "lua/binding/LuaContext.h"
#include "lua/binding/LuaState.h"

namespace Qorvn {

using namespace Vela::Engine;

void LuaLooper::Fire(const char* beat, int arguments, double first, double second) {
    LuaManager* manager = m_manager.Get();
    if (!manager || !manager->IsLuaRun()) return;
    Binding::LuaContext& context = manager->State()->Context();
    lua_State* L = context.L;
    lua_getglobal(L, beat);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "Fire");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // The swap puts the table behind the function as its self argument, hence 1 + arguments below:
    // UpdateBeat passes three values.
    lua_insert(L, -2);  // Fire, beat
    if (arguments > 0) lua_pushnumber(L, first);
    if (arguments > 1) lua_pushnumber(L, second);
    Binding::ProtectedCall(context, 1 + arguments, 0);
}

void LuaLooper::OnUpdate() {
    const Engine& engine = Engine::Instance();
    Fire("UpdateBeat", 2, engine.DeltaTime(), engine.UnscaledDeltaTime());
}

void LuaLooper::OnLateUpdate() { Fire("LateUpdateBeat", 0); }

void LuaLooper::OnFixedUpdate() { Fire("FixedUpdateBeat", 1, Engine::Instance().FixedDeltaTime()); }

}  // namespace Qorvn
