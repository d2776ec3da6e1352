// The sample's scripts write the descriptor set of their messages themselves (the client has no
// protoc): what they encode must be what the .proto files in sample/Proto/ decode, and the reverse,
// so the hand-written schema cannot drift from the real one unnoticed.

#include "LuaPbFixture.h"

namespace Vela::Testing {
namespace {

TEST_F(LuaPbTest, TheSampleScriptsSchemaMatchesItsProtoFiles) {
    SetGlobalBytes("SCHEMA_FILE", std::string(VELA_SOURCE_DIR) + "/sample/Lua/Net/ProtoSchema.lua");
    EXPECT_EQ(Run(R"lua(
        local messages = {
            {"game.Heartbeat", {client_time = 1767225600123, seq = 3}},
            {"game.HeartbeatAnswer", {server_time = 1767225600456, seq = 3}},
            {"game.LoginRequest", {account = "player1", token = "t0k3n", platform = "PC", device_id = "vela-sample",
                                   server_id = 1, client_version = "1.0.0.2"}},
            {"game.LoginAnswer", {code = "BANNED", session_key = "\0\1\255", server_time = 42,
                                  role = {role_id = "9007199254740993", name = "晨曦", level = 12, job = 2,
                                          exp = 300, gold = 5, position = {x = 1.5, y = 0, z = -2},
                                          titles = {"first", "second"}}}},
            {"game.ChatMessage", {channel = "world", sender = "player1", text = "hello", time = 1767225600}},
        }
        -- Every field the table gives comes back the same; the other side may add its defaults.
        local function same_fields(expected, got, where)
            for key, value in pairs(expected) do
                if type(value) == "table" then same_fields(value, got[key], where .. "." .. key)
                else check_same(got[key], value) end
            end
        end
        local function encode_all()
            local bytes = {}
            for i, m in ipairs(messages) do bytes[i] = assert(pb.encode(m[1], m[2])) end
            return bytes
        end
        local function decode_all(bytes)
            for i, m in ipairs(messages) do same_fields(m[2], assert(pb.decode(m[1], bytes[i])), m[1]) end
        end

        pb.clear()
        dofile(SCHEMA_FILE)
        assert(pb.load(ProtoSchema.DescriptorSet()))
        local byScripts = encode_all()
        decode_all(byScripts)

        pb.clear()
        assert(pb.load(SAMPLE_SET))
        decode_all(byScripts)
        decode_all(encode_all())
    )lua"),
              "");
}

}  // namespace
}  // namespace Vela::Testing
