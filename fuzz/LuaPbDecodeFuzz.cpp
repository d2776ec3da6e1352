// pb.decode in a real LuaJIT state, over the sample game's and the test messages. The first
// byte picks the message type, the rest are the bytes. Whatever decodes must encode again and
// decode to the same table; whatever does not must give an error text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/pb/LuaPb.h"

namespace {

constexpr const char* kCheck = R"lua(
local pb = require "pb"
assert(pb.load(SAMPLE_SET))
assert(pb.load(TEST_SET))
local types = {
    "game.LoginAnswer", "game.LoginRequest", "game.RoleInfo", "game.ItemInfo", "game.Heartbeat",
    "test.Scalars", "test.Repeats", "test.Maps", "test.Choice", "test.Node", "test.Enums",
}

local function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) ~= "table" then return a == b or (a ~= a and b ~= b) end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end

function check(selector, bytes)
    local name = types[selector % #types + 1]
    local value, err = pb.decode(name, bytes)
    if value == nil then
        assert(type(err) == "string" and err:find("^pb%.decode: "), tostring(err))
        return
    end
    local again = assert(pb.encode(name, value))
    local back = assert(pb.decode(name, again))
    assert(same(value, back), "a decoded table does not survive encode and decode")
end
)lua";

void SetGlobalFile(lua_State* L, const char* name, const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
}

// On malloc's heap, not LuaJIT's own mapped pages: the leak checker scans only the former, and the
// module's C++ objects are reachable only through Lua memory.
void* Allocate(void*, void* block, std::size_t, std::size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

lua_State* MakeState() {
    lua_State* L = lua_newstate(Allocate, nullptr);
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    SetGlobalFile(L, "SAMPLE_SET", VELA_SAMPLE_PROTO_SET);
    SetGlobalFile(L, "TEST_SET", VELA_LUAPB_TEST_PROTO_SET);
    if (luaL_dostring(L, kCheck) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        __builtin_trap();
    }
    return L;
}

// Closed at exit, so that the leak checker sees the module's memory freed.
struct FuzzState {
    lua_State* const L = MakeState();
    ~FuzzState() { lua_close(L); }
};

}  // namespace

// LuaJIT keeps its objects' pointers tagged in its values, which the leak checker cannot follow:
// every table that stays alive between inputs would look leaked. The replay of the corpus under
// the address sanitizer still checks for leaks, at exit, after the state is closed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char noLeakCheck[] = "-detect_leaks=0";
    arguments.insert(arguments.begin() + 1, noLeakCheck);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzState state;
    lua_State* const L = state.L;
    if (size == 0) return 0;
    lua_getglobal(L, "check");
    lua_pushinteger(L, data[0]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        __builtin_trap();
    }
    return 0;
}
