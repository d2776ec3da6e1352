// The connection as the scripts use it: the static surface, Lua listeners that get bodies as
// strings and are removed by the same function, Lua errors in listeners, and the scripts'
// heartbeat sender reached through the connection's hook.

#include <gmock/gmock.h>

#include "../lua/LuaFixture.h"
#include "NetFixture.h"
#include "TestGameServer.h"
#include "net/ClientSocket.h"
#include "net/NetUtils.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Core::Net::ClientSocket;
using Core::Net::NetUtils;
using ::testing::HasSubstr;

class LuaConnectionTest : public LuaTest {
protected:
    LuaConnectionTest() {
        AppConst::DebugMode = false;
        ClientSocket::hurtBeatAction = nullptr;
        // Calls from the native side into scripts go through this process-wide hook. It captures
        // the fixture, so it must be removed before the fixture's Lua state ends.
        NetUtils::SetScriptCall([this](std::string_view name, const Engine::FieldList& args) {
            return lua->CallFunction(name, args);
        });
    }
    ~LuaConnectionTest() override {
        // The connection goes first, while the hook and the Lua state still exist. The base class
        // ends the state after this destructor has run, so nothing of the connection is left to
        // call into it.
        socket.reset();
        NetUtils::SetScriptCall(nullptr);
        ClientSocket::hurtBeatAction = nullptr;
        AppConst::DebugMode = true;
    }
    // Frames of the engine until `done`, each also running the connection.
    bool Frames(const std::function<bool()>& done) {
        // The engine frame runs before the connection's, and `done` may evaluate Lua, because all
        // of this happens on the test's own thread.
        return RunUntil(done, [this] {
            engine->Frame();
            socket->Run();
        });
    }
    std::unique_ptr<ClientSocket> socket = std::make_unique<ClientSocket>();
};

TEST_F(LuaConnectionTest, ScriptsConnectSendAndListenWithStrings) {
    TestGameServer server(TestGameServer::Collect(true));
    Start(R"(
        got = {}
        function onEcho(body) got[#got + 1] = body end
        function onTwice(body) got[#got + 1] = "twice:" .. #body end
    )");
    ASSERT_TRUE(Run("ClientSocket.SetIp('127.0.0.1', " + std::to_string(server.Port()) + ") ClientSocket.Connect()"));
    ASSERT_TRUE(Frames([&] { return Eval("ClientSocket.IsConnected()") == "true"; }));
    // In this raw string \0 reaches Lua as an escape, so the first body is the three bytes a, 0,
    // b. The second send passes the optional arguments and an empty body.
    ASSERT_TRUE(Run(R"(
        ClientSocket.AddLuaEventListener(21, onEcho)
        ClientSocket.AddLuaEventListener(21, onTwice)
        ClientSocket.LuaSend(21, "a\0b")
        ClientSocket.LuaSend(21, "", nil, false, false)
    )"));
    // Two echoed messages times two listeners make four entries, in the order the listeners were
    // added: the first body, "twice:3", the empty body, "twice:0". The length 3 shows that the
    // zero byte did not end the string.
    ASSERT_TRUE(Frames([&] { return Eval("#got") == "4"; }));
    EXPECT_EQ(Eval("got[1] == 'a\\0b'"), "true");
    EXPECT_EQ(Eval("got[2]"), "twice:3");
    EXPECT_EQ(Eval("got[3] == ''"), "true");

    // Removal works by the function itself, so onEcho stays registered for the same id and the
    // next echo adds one entry, not two.
    ASSERT_TRUE(Run("ClientSocket.RemoveLuaEventListener(21, onTwice) ClientSocket.LuaSend(21, 'c')"));
    ASSERT_TRUE(Frames([&] { return Eval("#got") == "5"; }));
    EXPECT_EQ(Eval("got[5]"), "c");
    EXPECT_EQ(socket->ListenerCount(21), 1u);
    // Reads two bytes from offset 1, high byte first: 1 * 256 + 2 = 258.
    EXPECT_EQ(Eval("ClientSocket.ReadBytes('\\0\\1\\2', 1, 2)"), "258");
}

TEST_F(LuaConnectionTest, ALuaErrorInAListenerIsLoggedOnceAndEndsThatChain) {
    TestGameServer server(TestGameServer::Collect(true));
    Start(R"(
        after = 0
        function broken(body) if body == 'bad' then error('listener broke') end end
        function later(body) after = after + 1 end
    )");
    ASSERT_TRUE(Run("ClientSocket.SetIp('127.0.0.1', " + std::to_string(server.Port()) + ") ClientSocket.Connect()"));
    ASSERT_TRUE(Frames([&] { return socket->IsConnected(); }));
    ASSERT_TRUE(Run(R"(
        ClientSocket.AddLuaEventListener(22, broken)
        ClientSocket.AddLuaEventListener(22, later)
        ClientSocket.LuaSend(22, 'bad')
        ClientSocket.LuaSend(22, 'good')
    )"));
    // 'bad' stops in the first listener, so `later` does not see it; 'good' passes both and raises
    // the counter to 1. The error must not remove the listeners or close the connection, or the
    // second message would not get through.
    ASSERT_TRUE(Frames([&] { return Eval("after") == "1"; }));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ::testing::ElementsAre(HasSubstr("lua error: ")));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error)[0], HasSubstr("listener broke"));
}

TEST_F(LuaConnectionTest, TheScriptsHeartbeatIsAskedForUntilCached) {
    TestGameServer server(TestGameServer::Collect(false));
    Start(R"(
        asked = 0
        LoginProtocol = {}
        function LoginProtocol.cs_login_heartbeat()
            asked = asked + 1
            ClientSocket.LuaSend(7, "hb")
        end
    )");
    socket->Init(&NetUtils::MsgNameFun);
    // The hooks are set before connecting, so they are in place for the first heartbeat.
    // SendHurtBeat reaches the script function through the script call set by the fixture.
    socket->SetSendAction(&NetUtils::SendHurtBeat, &NetUtils::SendProtoCount, &NetUtils::SendProtoClean,
                          &NetUtils::SendOperationVerify, nullptr, nullptr);
    socket->SetIp("127.0.0.1", server.Port());
    socket->Connect();
    // Two messages arrive although the script is asked once: its LuaSend supplies the heartbeat,
    // and the next one goes out without calling it again. The five further frames check that the
    // count stays at 1.
    ASSERT_TRUE(Frames([&] { return server.ReceivedCount() == 2; }));
    for (int i = 0; i < 5; ++i) socket->Run();
    EXPECT_EQ(Eval("asked"), "1");
    EXPECT_EQ(Text(server.Received()[1].body), "hb");
}

TEST_F(LuaConnectionTest, ScriptsSetTheStaticsAndTheSerializeHook) {
    TestGameServer server(TestGameServer::Collect(false));
    Start(R"(
        function serialize(id, msg) return "obj:" .. msg end
    )");
    // Assigning from Lua changes the C++ statics directly: the table becomes a vector of ids, and
    // the function becomes the hook that turns the object given to Send into a body, here 'thing'
    // into "obj:thing".
    ASSERT_TRUE(Run("ClientSocket.ignoreProtoList = {3, 4} ClientSocket.ReceiveSizeWaring = 1000 ClientSocket.Serialize = serialize"));
    EXPECT_EQ(ClientSocket::ignoreProtoList, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(ClientSocket::ReceiveSizeWaring.load(), 1000);
    socket->SetIp("127.0.0.1", server.Port());
    socket->Connect();
    ASSERT_TRUE(Frames([&] { return socket->IsConnected(); }));
    ASSERT_TRUE(Run("ClientSocket.Send(31, 'thing')"));
    ASSERT_TRUE(Frames([&] { return server.ReceivedCount() == 1; }));
    EXPECT_EQ(Text(server.Received()[0].body), "obj:thing");
    // These statics outlast the test and the fixture does not reset them. Serialize matters most:
    // it refers to a function of this test's Lua state and must be gone before that state ends.
    ClientSocket::ignoreProtoList.clear();
    ClientSocket::ReceiveSizeWaring = 0x40000;
    ClientSocket::Serialize = nullptr;
}

}  // namespace
}  // namespace Vela::Testing
