#include "lua/binding/LuaCall.h"

#include <vector>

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

int PushTraceback(LuaContext& context) { return PushTraceback(context, lua_gettop(context.L)); }

int PushTraceback(LuaContext& context, int top) {
    lua_State* L = context.L;
    if (context.tracebackFunction == LUA_NOREF) {
        lua_pushcfunction(L, Traceback);
        context.tracebackFunction = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, context.tracebackFunction);
    return top + 1;
}

int ProtectedCallWith(LuaContext& context, int handler, int arguments, int results) {
    VELA_ASSERT_MAIN_THREAD();
    lua_State* L = context.L;
    // Only a call taking every result needs to know where they start.
    const int function = results == LUA_MULTRET ? lua_gettop(L) - arguments : 0;
    if (context.depth >= kMaxCallDepth) {
        lua_settop(L, handler);
        Vela::Engine::Log::Error("lua error: calls into the scripts nest deeper than " + std::to_string(kMaxCallDepth));
        return -1;
    }
    ++context.depth;
    const int status = lua_pcall(L, arguments, results, handler);
    --context.depth;
    if (status != 0) {
        // The message handler only adds a traceback, so it fails only when it has no room to run:
        // LuaJIT then gives "error in error handling" alone, which says nothing of the cause.
        const std::string cause =
            status == LUA_ERRERR ? " (the message handler could not run: a stack overflow or out of memory)" : "";
        Vela::Engine::Log::Error("lua error: " + ErrorText(L, -1) + cause);
        lua_settop(L, handler);
        return -1;
    }
    return results == LUA_MULTRET ? lua_gettop(L) - function + 1 : results;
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

namespace {

// The parts of a dotted path ("A.B.f" -> A, B, f; "" is one empty part).
template <class Each>
void ForEachPart(std::string_view path, Each&& each) {
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        each(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

// Walks the path whose parts `keys` name (registry references to their strings): the first from
// the globals (raw), each further one from the table reached so far.
bool Walk(lua_State* L, int top, const std::vector<int>& keys, bool keepTables) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && !lua_istable(L, -1)) {
            lua_settop(L, top);
            return false;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, keys[i]);
        if (i == 0) {
            lua_rawget(L, LUA_GLOBALSINDEX);
            continue;
        }
        lua_gettable(L, -2);
        if (!keepTables) lua_remove(L, -2);
    }
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    return true;
}

// Paths called by name come from the framework's code and the scripts' few entry points; past this
// many the cache starts over rather than grow with names made up at run time.
constexpr size_t kMaxCachedPaths = 256;

const std::vector<int>& PathKeys(LuaContext& context, std::string_view path) {
    // The framework calls the same path many times in a row (a per-frame hook, a message handler).
    if (context.lastPath && context.lastPath->first == path) return context.lastPath->second;
    auto found = context.pathKeys.find(path);
    if (found == context.pathKeys.end()) {
        lua_State* L = context.L;
        if (context.pathKeys.size() >= kMaxCachedPaths) {
            for (auto& [name, keys] : context.pathKeys)
                for (int key : keys) luaL_unref(L, LUA_REGISTRYINDEX, key);
            context.pathKeys.clear();
        }
        std::vector<int> keys;
        ForEachPart(path, [&](std::string_view part) {
            lua_pushlstring(L, part.data(), part.size());
            keys.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        });
        found = context.pathKeys.emplace(std::string(path), std::move(keys)).first;
    }
    context.lastPath = &*found;
    return found->second;
}

}  // namespace

bool PushPath(LuaContext& context, std::string_view path, bool keepTables, int top) {
    lua_State* L = context.L;
    return Walk(L, top < 0 ? lua_gettop(L) : top, PathKeys(context, path), keepTables);
}

}  // namespace Qorvn::Binding
