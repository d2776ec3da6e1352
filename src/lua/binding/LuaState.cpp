/*
 * Owns a Lua state from creation to closing and loads scripts into it from the current LuaLoader.
 * The constructor ties the state to a LuaContext both ways: the registry leads from the state to
 * the context, and the shared map lets script functions hold the context weakly. OpenLibraries,
 * Bind and Start then add the native modules, the engine's types and the script searcher for
 * require, and DoFile runs a script. A state destroyed during a call into it moves to the
 * Abandoned list, and SettleAbandoned closes it once its depth is back to zero.
 */
#include "lua/binding/LuaState.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/MainThread.h"
#include "lua/LuaLoader.h"
#include "lua/binding/LuaBinding.h"
#include "lua/binding/LuaCall.h"
#include "lua/binding/LuaContext.h"
#include "lua/util/UtilScripts.h"
#include "lua/binding/LuaFunction.h"
#include "lua/pb/LuaPb.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace Qorvn {

namespace Binding {

namespace {
// Only the address matters: it is a registry key that no other code in the process can share.
char kContextKey;
}

std::vector<std::shared_ptr<LuaContext>>& Abandoned();

// Gives null for a state that has no context attached. Coroutines share the registry of their
// state, so this works from any of its threads.
LuaContext* ContextOf(lua_State* L) {
    lua_pushlightuserdata(L, &kContextKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* context = static_cast<LuaContext*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return context;
}

std::vector<std::shared_ptr<LuaContext>>& Abandoned() {
    static std::vector<std::shared_ptr<LuaContext>> abandoned;
    return abandoned;
}

void SettleAbandoned() {
    auto& abandoned = Abandoned();
    for (auto it = abandoned.begin(); it != abandoned.end();) {
        LuaContext& context = **it;
        if (context.depth > 0) {
            ++it;
            continue;
        }
        // The context must outlive lua_close, which runs finalizers, and also the removal from the
        // shared map, which uses its address. Erasing the list entry may free it, so that comes
        // last.
        if (context.L) lua_close(context.L);
        context.L = nullptr;
        SetSharedContext(context, {});
        it = abandoned.erase(it);
    }
}

void AttachContext(lua_State* L, LuaContext* context) {
    lua_pushlightuserdata(L, &kContextKey);
    lua_pushlightuserdata(L, context);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace Binding

namespace {

using Vela::Engine::Log;

// Calls a module's opener with its name, as `require` would, and keeps what it returns as the
// loaded module of that name.
void OpenModule(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // The stack holds the module, package and loaded, so -3 is the module. The copy is used up by
    // lua_setfield, and the pop clears the three.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);
    lua_pop(L, 3);
}

void AddPreload(lua_State* L, lua_CFunction opener, const char* name) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

// package.loaders' searcher for scripts: the current loader's file for the module name.
int SearchScripts(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    LuaLoader* loader = LuaLoader::Current();
    const std::string file = LuaLoader::FileOfModule(name);
    auto text = loader ? loader->ReadFile(file) : std::nullopt;
    if (!text) {
        // A searcher that returns a string tells require to go on to the next one; the text
        // becomes part of the error if none finds the module.
        lua_pushfstring(L, "\n\tno script '%s' in the registered script bundles", file.c_str());
        return 1;
    }
    const std::string chunk = "@" + file;
    // A script that is found but does not compile raises an error, which ends the require instead
    // of trying further searchers.
    if (luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) != 0) return lua_error(L);
    return 1;
}

// Puts the script searcher right after the preload searcher, ahead of the file system's.
void InstallSearcher(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    const int count = static_cast<int>(lua_objlen(L, -1));
    // Moves from the end so that no entry is overwritten before it is copied: with four searchers,
    // 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, SearchScripts);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

}  // namespace

LuaState::LuaState() : m_context(std::make_shared<Binding::LuaContext>()) {
    VELA_ASSERT_MAIN_THREAD();
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("the Lua state could not be created (out of memory)");
    m_context->L = L;
    Binding::AttachContext(L, m_context.get());
    Binding::SetSharedContext(*m_context, m_context);
    luaL_openlibs(L);
}

LuaState::~LuaState() {
    // Dispose leaves L set only when a call is still running, which is what the next test relies
    // on.
    Dispose();
    if (m_context->L) {
        // Destroyed from inside a call into the state (a script destroyed the manager's object):
        // the running Lua frames still need the state and its context when the call returns, so
        // both are kept, closed to the framework, for the rest of the process.
        Log::Error("the Lua state was destroyed while a call into it was running; it ends when that call returns");
        Binding::Abandoned().push_back(m_context);
        return;
    }
    // The map is keyed by address, so the entry has to go before the context's memory can be used
    // again.
    Binding::SetSharedContext(*m_context, {});
}

lua_State* LuaState::Raw() const { return m_context->L; }

void LuaState::OpenLibraries() {
    lua_State* L = m_context->L;
    OpenModule(L, luaopen_pb, "pb");
    OpenModule(L, luaopen_lpeg, "lpeg");
    OpenModule(L, luaopen_bit, "bit");
    OpenModule(L, luaopen_socket_core, "socket.core");
    // Lets require open the module again if a script clears its entry in package.loaded.
    AddPreload(L, luaopen_socket_core, "socket.core");
    OpenModule(L, luaopen_cjson, "cjson");
    OpenModule(L, luaopen_cjson_safe, "cjson.safe");
}

void LuaState::Bind(Vela::Engine::Component* taskHost) {
    m_context->taskHost = taskHost;
    Binding::BindRegistry(*m_context);
    InstallUtilScripts(m_context->L);
}

void LuaState::Start() { InstallSearcher(m_context->L); }

// With `results` given, the chunk's return values stay on the stack for the caller to pop, and
// their number is stored; with null they are dropped. On failure false is returned, `results` is
// not written and nothing is left on the stack.
bool LuaState::DoFile(const char* fileName, int* results) {
    lua_State* L = m_context->L;
    if (!m_context->Running()) return false;
    LuaLoader* loader = LuaLoader::Current();
    auto text = loader ? loader->ReadFile(fileName) : std::nullopt;
    if (!text) {
        Log::Error("lua error: cannot open " + Vela::Engine::QuotedForLog(fileName) +
                   ": no registered script bundle holds it");
        return false;
    }
    const std::string chunk = std::string("@") + fileName;
    if (luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) != 0) {
        Log::Error("lua error: " + Binding::ErrorText(L, -1));
        lua_pop(L, 1);
        return false;
    }
    const int count = Binding::ProtectedCall(*m_context, 0, results ? LUA_MULTRET : 0);
    if (count < 0) return false;
    if (results) *results = count;
    return true;
}

void LuaState::Dispose() {
    Binding::LuaContext& context = *m_context;
    // Set before the state closes, so calls from the framework are refused from here on, even
    // while finalizers run or an outer call keeps the state open. Calling it again after the close
    // does nothing, as L is null.
    context.closing = true;
    if (!context.L || context.depth > 0) return;
    lua_close(context.L);
    context.L = nullptr;
}

// True from the first Dispose on, even if a running call still holds the state open.
bool LuaState::Disposed() const { return m_context->closing; }

}  // namespace Qorvn
