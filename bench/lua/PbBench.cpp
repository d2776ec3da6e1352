// pb.decode of a 1 KiB login answer into a Lua table, from a Lua loop in LuaJIT, against
// libprotobuf parsing the same bytes into a fresh dynamic message built from the same
// descriptor set: the way a module on libprotobuf would parse what scripts load at run time.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <lua.hpp>

#include "lua/pb/LuaPb.h"
#include "runner/BenchRunner.h"

namespace {

using google::protobuf::Message;

// Decodes per timed iteration on each side, so one Lua call carries a loop of them.
constexpr int kDecodesPerIteration = 20;

// A login answer of about 1 KiB, the kind of message a script decodes when the game starts:
// a role with 42 items in its bag, a map, strings, a 64-bit id beyond 2^53.
std::string LoginAnswerText() {
    std::string text =
        "code: OK server_time: 1700000000123 session_key: \"ZZZZZZZZZZZZZZZZ\" notice: \"欢迎回来\" "
        "role { role_id: 9007199254740995 name: \"勇者\" level: 60 job: 2 exp: 123456789 gold: 987654321 "
        "position { x: 12.5 z: -3.25 } ";
    const char* qualities[] = {"WHITE", "GREEN", "BLUE", "PURPLE", "ORANGE"};
    for (int i = 0; i < 42; ++i) {
        char item[200];
        std::snprintf(item, sizeof item,
                      "bag { uid: %lld item_id: %d count: %d quality: %s bound: %s attrs: [%d, %d] } ",
                      1000000000000LL + i, 10000 + i, i % 5 + 1, qualities[i % 5],
                      i % 2 == 0 ? "true" : "false", i, i * 3);
        text += item;
    }
    text +=
        "currencies { key: \"gem\" value: 120 } currencies { key: \"coin\" value: 56000 } "
        "titles: \"屠龙者\" titles: \"first\" }";
    return text;
}

std::string ReadFileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(lua_State* L, int status) {
    if (status != 0) throw std::runtime_error(lua_tostring(L, -1));
}

}  // namespace

VELA_BENCH_FIGURE("lua.pb_decode_1k_vs_libprotobuf") {
    const std::string set = ReadFileBytes(VELA_SAMPLE_PROTO_SET);
    google::protobuf::FileDescriptorSet files;
    if (!files.ParseFromString(set)) throw std::runtime_error("cannot read the sample descriptor set");
    google::protobuf::DescriptorPool pool;
    for (const auto& file : files.file())
        if (pool.BuildFile(file) == nullptr) throw std::runtime_error("cannot build " + file.name());
    google::protobuf::DynamicMessageFactory factory(&pool);
    const Message* prototype = factory.GetPrototype(pool.FindMessageTypeByName("game.LoginAnswer"));
    std::unique_ptr<Message> answer(prototype->New());
    if (!google::protobuf::TextFormat::ParseFromString(LoginAnswerText(), answer.get()))
        throw std::runtime_error("cannot make the login answer");
    const std::string bytes = answer->SerializeAsString();

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    lua_pushlstring(L, set.data(), set.size());
    lua_setglobal(L, "SAMPLE_SET");
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, "BYTES");
    Check(L, luaL_dostring(L, R"lua(
        local pb = require "pb"
        assert(pb.load(SAMPLE_SET))
        local decode, bytes = pb.decode, BYTES
        local answer = assert(decode("game.LoginAnswer", bytes))
        assert(#answer.role.bag == 42 and answer.role.role_id == "9007199254740995")
        function DecodeLoop(n)
            for i = 1, n do decode("game.LoginAnswer", bytes) end
        end
    )lua"));
    lua_getglobal(L, "DecodeLoop");
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);

    auto timing = Vela::Bench::MeasurePair(
        [&] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
            lua_pushinteger(L, kDecodesPerIteration);
            Check(L, lua_pcall(L, 1, 0, 0));
        },
        [&] {
            for (int i = 0; i < kDecodesPerIteration; ++i) {
                std::unique_ptr<Message> parsed(prototype->New());
                if (!parsed->ParseFromString(bytes)) throw std::runtime_error("libprotobuf did not parse");
                benchmark::DoNotOptimize(parsed.get());
            }
        });
    lua_close(L);
    return {.vela = timing.vela / kDecodesPerIteration,
            .reference = timing.reference / kDecodesPerIteration,
            .unit = "ns/decode (" + std::to_string(bytes.size()) + " B)",
            .target = 3};
}
