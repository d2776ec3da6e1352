// The native modules every state opens, each required by its name and used once.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include <lua.hpp>

#include "LuaFixture.h"

namespace Vela::Testing {
namespace {

// The descriptor set comes from a file named at build time, and the results go into Lua globals
// because Eval cannot see a chunk's locals.
TEST_F(LuaTest, EveryNativeModuleIsRequiredByItsNameAndWorks) {
    Start();
    std::ifstream file(VELA_SAMPLE_PROTO_SET, std::ios::binary);
    ASSERT_TRUE(file) << VELA_SAMPLE_PROTO_SET;
    std::ostringstream descriptors;
    descriptors << file.rdbuf();
    // Pushed with an explicit length, since serialized descriptors may contain zero bytes that
    // would end a C string early.
    lua_pushlstring(L(), descriptors.str().data(), descriptors.str().size());
    lua_setglobal(L(), "Descriptors");

    // A failing assert or require stops the chunk, and lastError then names the cause. The safe
    // decoder must return nil and a message where the plain one would raise an error, and
    // requiring cjson twice must give the same table.
    ASSERT_TRUE(Run(R"(
        local pb = require "pb"
        assert(pb.load(Descriptors))
        local bytes = assert(pb.encode("game.Heartbeat", {client_time = 12, seq = 3}))
        PbTime = pb.decode("game.Heartbeat", bytes).client_time

        local lpeg = require "lpeg"
        Digits = lpeg.match(lpeg.C(lpeg.R("09") ^ 1), "2026abc")

        local bit = require "bit"
        Masked = bit.band(0xff0f, 0x00ff)

        local socket = require "socket.core"
        SocketClock = type(socket.gettime())
        Preloaded = type(package.preload["socket.core"])

        local cjson = require "cjson"
        Json = cjson.encode({a = {1, 2}})
        local safe = require "cjson.safe"
        local value, err = safe.decode("{broken")
        SafeFailed = value == nil and type(err) == "string"
        SameModule = (require "cjson") == cjson
    )")) << lastError;
    EXPECT_EQ(Eval("PbTime"), "12");
    EXPECT_EQ(Eval("Digits"), "2026");
    // 0xff0f and 0x00ff share only the low four bits, 0x0f, which is 15.
    EXPECT_EQ(Eval("Masked"), "15");
    EXPECT_EQ(Eval("SocketClock"), "number");
    EXPECT_EQ(Eval("Preloaded"), "function");
    EXPECT_EQ(Eval("Json"), R"({"a":[1,2]})");
    EXPECT_EQ(Eval("SafeFailed"), "true");
    EXPECT_EQ(Eval("SameModule"), "true");
}

}  // namespace
}  // namespace Vela::Testing
