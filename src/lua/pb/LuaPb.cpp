#include "LuaPb.h"

#include <new>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "Schema.h"
#include "WireDecoder.h"
#include "WireEncoder.h"

namespace Vela::LuaPb {
namespace {

// What one Lua state's module holds: its loaded types and a buffer encodes reuse. It lives in a
// userdata that every function of the module has as its upvalue, so states do not share it.
struct Module {
    Schema schema;
    std::string buffer;
    int strings = LUA_NOREF;  // registry reference of the decoder's table of names
    // A finalizer that the collector runs while a message is decoded may call pb.clear: the
    // layouts in use must outlive the call, so the clear waits until it has returned.
    int busy = 0;
    bool clearWaiting = false;
};

void ClearNow(lua_State* L, Module& module) {
    module.clearWaiting = false;
    module.schema.Clear();
    // The names belonged to the layouts just dropped.
    luaL_unref(L, LUA_REGISTRYINDEX, module.strings);
    lua_newtable(L);
    module.strings = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Marks the module in use for the length of one encode or decode.
class InUse {
public:
    InUse(lua_State* L, Module& module) : m_lua(L), m_module(module) { ++m_module.busy; }
    ~InUse() {
        if (--m_module.busy == 0 && m_module.clearWaiting) ClearNow(m_lua, m_module);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    lua_State* m_lua;
    Module& m_module;
};

Module& ModuleOf(lua_State* L) {
    return *static_cast<Module*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int CollectModule(lua_State* L) {
    static_cast<Module*>(lua_touserdata(L, 1))->~Module();
    return 0;
}

int Failure(lua_State* L, std::string_view text) {
    lua_pushnil(L);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

std::string Expected(lua_State* L, const char* function, const char* what, int index) {
    // A missing argument reads as nil, as scripts see it.
    const int type = lua_type(L, index);
    return std::string(function) + ": expected " + what + ", got " +
           (type == LUA_TNONE ? "nil" : lua_typename(L, type));
}

std::string_view StringAt(lua_State* L, int index) {
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    return {text, size};
}

// The message type named by argument 1, or null after pushing nil and an error text.
const MessageLayout* MessageArgument(lua_State* L, const char* function, int& results) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        results = Failure(L, Expected(L, function, "a message type name", 1));
        return nullptr;
    }
    const std::string_view name = StringAt(L, 1);
    const MessageLayout* layout = ModuleOf(L).schema.FindMessage(name);
    if (layout == nullptr) {
        constexpr size_t kShown = 200;
        results =
            Failure(L, std::string(function) + ": unknown message type \"" +
                           std::string(name.substr(0, kShown)) + (name.size() > kShown ? "...\"" : "\""));
    }
    return layout;
}

// pb.load(bytes) -> true | false, error
int Load(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        const std::string error = Expected(L, "pb.load", "the bytes of a descriptor set", 1);
        lua_pushboolean(L, 0);
        lua_pushlstring(L, error.data(), error.size());
        return 2;
    }
    const std::string error = ModuleOf(L).schema.Load(StringAt(L, 1));
    if (!error.empty()) {
        lua_pushboolean(L, 0);
        const std::string text = "pb.load: " + error;
        lua_pushlstring(L, text.data(), text.size());
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// pb.encode(typeName, table) -> bytes | nil, error
int Encode(lua_State* L) {
    int results = 0;
    const MessageLayout* layout = MessageArgument(L, "pb.encode", results);
    if (layout == nullptr) return results;
    if (lua_type(L, 2) != LUA_TTABLE) return Failure(L, Expected(L, "pb.encode", "a table", 2));
    Module& module = ModuleOf(L);
    const InUse inUse(L, module);
    WireEncoder encoder(L, module.schema);
    if (!encoder.Encode(*layout, 2, module.buffer))
        return Failure(L, "pb.encode: " + encoder.Error(layout->descriptor->full_name()));
    lua_pushlstring(L, module.buffer.data(), module.buffer.size());
    // A one-off huge message should not keep its buffer for the life of the state.
    constexpr size_t kKeptBuffer = 1 << 20;
    if (module.buffer.capacity() > kKeptBuffer) std::string().swap(module.buffer);
    return 1;
}

// pb.decode(typeName, bytes) -> table | nil, error
int Decode(lua_State* L) {
    int results = 0;
    const MessageLayout* layout = MessageArgument(L, "pb.decode", results);
    if (layout == nullptr) return results;
    if (lua_type(L, 2) != LUA_TSTRING) return Failure(L, Expected(L, "pb.decode", "a string of bytes", 2));
    Module& module = ModuleOf(L);
    const InUse inUse(L, module);
    lua_rawgeti(L, LUA_REGISTRYINDEX, module.strings);
    WireDecoder decoder(L, module.schema, lua_gettop(L));
    if (!decoder.Decode(*layout, StringAt(L, 2)))
        return Failure(L, "pb.decode: " + decoder.Error(layout->descriptor->full_name()));
    return 1;
}

// pb.clear(): forgets every loaded type.
int Clear(lua_State* L) {
    Module& module = ModuleOf(L);
    if (module.busy > 0)
        module.clearWaiting = true;
    else
        ClearNow(L, module);
    return 0;
}

}  // namespace
}  // namespace Vela::LuaPb

extern "C" int luaopen_pb(lua_State* L) {
    using namespace Vela::LuaPb;
    lua_createtable(L, 0, 4);
    const int table = lua_gettop(L);
    void* memory = lua_newuserdata(L, sizeof(Module));
    auto* module = new (memory) Module();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CollectModule);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_newtable(L);
    module->strings = luaL_ref(L, LUA_REGISTRYINDEX);
    const struct {
        const char* name;
        lua_CFunction function;
    } functions[] = {{"load", Load}, {"encode", Encode}, {"decode", Decode}, {"clear", Clear}};
    for (const auto& entry : functions) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, entry.function, 1);
        lua_setfield(L, table, entry.name);
    }
    lua_pop(L, 1);

    // Opened directly (not through require), the module is still found by require "pb".
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, table);
        lua_setfield(L, -2, "pb");
    }
    lua_pop(L, 1);
    return 1;
}
