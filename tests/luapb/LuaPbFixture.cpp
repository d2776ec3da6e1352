/*
 * Gives each test a fresh Lua state, made in the fixture's constructor and closed in its
 * destructor. The constructor puts luaopen_pb into package.preload and the two descriptor sets
 * into globals before it runs the helper chunk, because that chunk starts by requiring the module
 * and loading both sets. Tests then run their own chunks in the same state, where globals last
 * from one chunk to the next and locals do not.
 */
#include "LuaPbFixture.h"

#include <fstream>
#include <iterator>

#include <lua.hpp>

#include "lua/pb/LuaPb.h"

namespace Vela::Testing {
namespace {

// same() walks both tables, since the first loop alone would miss keys that only b has. Types must
// match, so "42" differs from 42, while NaN equals NaN. Level 2 in error() blames the calling line
// of the test. varint(300) gives \172\2: 300 % 128 + 128, then 2.
constexpr const char* kHelpers = R"lua(
pb = require "pb"
assert(pb.load(SAMPLE_SET))
assert(pb.load(TEST_SET))

local function describe(value)
    if type(value) == "string" then return string.format("%q", value) end
    return tostring(value)
end

local function same(a, b, path)
    if type(a) ~= type(b) then
        return false, path .. ": " .. describe(a) .. " (" .. type(a) .. ") vs " .. describe(b) .. " (" .. type(b) .. ")"
    end
    if type(a) ~= "table" then
        if a == b or (a ~= a and b ~= b) then return true end
        return false, path .. ": " .. describe(a) .. " vs " .. describe(b)
    end
    for k, v in pairs(a) do
        local ok, where = same(v, b[k], path .. "." .. tostring(k))
        if not ok then return false, where end
    end
    for k, v in pairs(b) do
        if a[k] == nil then return false, path .. "." .. tostring(k) .. ": missing vs " .. describe(v) end
    end
    return true
end

function check_same(a, b)
    local ok, where = same(a, b, "value")
    if not ok then error(where, 2) end
end

function roundtrip(typeName, value)
    local bytes, encodeError = pb.encode(typeName, value)
    if not bytes then error(encodeError, 2) end
    local back, decodeError = pb.decode(typeName, bytes)
    if not back then error(decodeError, 2) end
    return back, bytes
end

function fails(text, f, ...)
    local result, err = f(...)
    if result then error("expected a failure, got " .. describe(result), 2) end
    if type(err) ~= "string" or not string.find(err, text, 1, true) then
        error("the error " .. describe(err) .. " does not contain " .. describe(text), 2)
    end
end

function varint(n)
    local bytes = ""
    while n >= 128 do
        bytes = bytes .. string.char(n % 128 + 128)
        n = math.floor(n / 128)
    end
    return bytes .. string.char(n)
end
)lua";

}  // namespace

// A file that cannot be opened reads as empty, which pb.load then refuses.
std::string ReadFileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LuaPbTest::LuaPbTest() : L(luaL_newstate()) {
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    SetGlobalBytes("SAMPLE_SET", ReadFileBytes(VELA_SAMPLE_PROTO_SET));
    SetGlobalBytes("TEST_SET", ReadFileBytes(VELA_LUAPB_TEST_PROTO_SET));
    const std::string error = Run(kHelpers);
    EXPECT_EQ(error, "");
}

LuaPbTest::~LuaPbTest() {
    lua_close(L);
}

std::string LuaPbTest::Run(std::string_view chunk) {
    // A chunk that does not compile and one that fails while running both leave their message on
    // top of the stack.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return {};
}

// The explicit length keeps zero bytes.
void LuaPbTest::SetGlobalBytes(const char* name, std::string_view bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
}

std::string LuaPbTest::GlobalBytes(const char* name) {
    lua_getglobal(L, name);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    std::string copy = bytes ? std::string(bytes, size) : std::string();
    lua_pop(L, 1);
    return copy;
}

}  // namespace Vela::Testing
