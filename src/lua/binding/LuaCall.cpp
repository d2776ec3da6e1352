#include "lua/binding/LuaCall.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace Qorvn::Binding {

namespace {

// Stops a script that recursed without end before the C stack does: LuaJIT reports "stack
// overflow" itself, this bounds the nesting of calls that go through C++ (Lua → C++ → Lua).
constexpr int kMaxCallDepth = 180;

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

}  // namespace

std::string ErrorText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string("(no message)");
}

int PushTraceback(LuaContext& context) {
    lua_State* L = context.L;
    if (context.tracebackFunction == LUA_NOREF) {
        lua_pushcfunction(L, Traceback);
        context.tracebackFunction = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, context.tracebackFunction);
    return lua_gettop(L);
}

int ProtectedCallWith(LuaContext& context, int handler, int arguments, int results) {
    VELA_ASSERT_MAIN_THREAD();
    lua_State* L = context.L;
    const int function = lua_gettop(L) - arguments;
    if (context.depth >= kMaxCallDepth) {
        lua_settop(L, handler);
        Vela::Engine::Log::Error("lua error: calls into the scripts nest deeper than " + std::to_string(kMaxCallDepth));
        return -1;
    }
    ++context.depth;
    const int status = lua_pcall(L, arguments, results, handler);
    --context.depth;
    if (status != 0) {
        Vela::Engine::Log::Error("lua error: " + ErrorText(L, -1));
        lua_settop(L, handler);
        return -1;
    }
    return lua_gettop(L) - function + 1;
}

int ProtectedCall(LuaContext& context, int arguments, int results) {
    lua_State* L = context.L;
    const int function = lua_gettop(L) - arguments;
    PushTraceback(context);
    lua_insert(L, function);
    const int count = ProtectedCallWith(context, function, arguments, results);
    if (count < 0) {
        lua_settop(L, function - 1);
        return -1;
    }
    lua_remove(L, function);
    return count;
}

bool PushPath(lua_State* L, std::string_view path, bool keepTables) {
    const int top = lua_gettop(L);
    size_t start = 0;
    bool first = true;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (first) {
            lua_pushlstring(L, part.data(), part.size());
            lua_rawget(L, LUA_GLOBALSINDEX);
            first = false;
        } else {
            if (!lua_istable(L, -1)) {
                lua_settop(L, top);
                return false;
            }
            lua_pushlstring(L, part.data(), part.size());
            lua_gettable(L, -2);
            if (!keepTables) lua_remove(L, -2);
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    return true;
}

}  // namespace Qorvn::Binding
