#pragma once
// What the binding keeps per Lua state: the state, the registry references of the per-type
// metatables and class tables, the object cache, and the depth of calls into the state now
// running. Script functions handed to the framework hold it weakly: once the state is closed
// they find it gone and refuse to run. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

namespace Vela::Engine {
class Component;
struct TypeInfo;
}  // namespace Vela::Engine

namespace Qorvn::Binding {

// Hashes std::string keys and the string_views they are looked up by alike.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct LuaContext {
    lua_State* L = nullptr;
    int objectCache = LUA_NOREF;  // weak-valued: object slot index -> userdata
    int eventMeta = LUA_NOREF;    // metatable of event proxies
    int tracebackFunction = LUA_NOREF;
    std::vector<int> metatables;  // by type index; LUA_NOREF for types with no instances
    std::vector<int> classTables;  // by type index
    int vectorMeta[4] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};  // Vector2, Vector3, Vector4, Quaternion
    int colorMeta = LUA_NOREF;
    // Calls into the state now running; the state is disposed only when none is.
    int depth = 0;
    bool closing = false;
    // The component hosting the scripts' coroutines, and their tasks by Lua thread (slot index and
    // generation of the task handle).
    Vela::Engine::Component* taskHost = nullptr;
    std::unordered_map<const void*, std::pair<std::uint32_t, std::uint32_t>> tasks;
    // The parts of the function paths called by name ("A.B.f"), each kept as a registry reference
    // to its Lua string, so a call walks the tables without splitting the path or hashing its
    // parts again. Only the names are kept: the tables and the function are looked up on every
    // call, so a script that replaces any of them is seen by the next one.
    std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> pathKeys;
    const std::pair<const std::string, std::vector<int>>* lastPath = nullptr;  // the entry used last

    bool Running() const { return L && !closing; }
};

// Closes the states whose owner was destroyed from inside a call into them, once no call into
// them runs any more (see ~LuaState). Called when an outermost call returns.
void SettleAbandoned();

// The context of a state made by the binding (stored in the state's registry).
LuaContext* ContextOf(lua_State* L);
void AttachContext(lua_State* L, LuaContext* context);

}  // namespace Qorvn::Binding
