// The connection against the real sample game server (`vela devserver`, a child process): the
// heartbeat's answer, echo, broadcast and a flood, as the demo and load runs use them.

#include <gtest/gtest.h>

#include <csignal>

#include "NetFixture.h"
#include "devserver/DevServerProcess.h"

namespace Vela::Testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends frames to a child server process and checks what comes back over the connection. The
// fixture starts the server, and SetUp connects the socket and waits, so a test body begins with a
// live connection. The tests register listeners by protocol id before they send, then wait until
// the variables those listeners write meet a condition.
class SampleServerTest : public NetTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started()) << server.Log();
        socket->SetIp("127.0.0.1", server.TcpPort());
        socket->Connect();
        ASSERT_TRUE(RunUntil([this] { return socket->IsConnected(); })) << server.Log();
    }
    DevServerProcess server{"--port 0"};
};

TEST_F(SampleServerTest, TheHeartbeatAnswerSetsTheDelayAndEchoAndBroadcastComeBack) {
    std::vector<std::string> answers, echoes, broadcasts;
    socket->AddLuaEventListener(7, Recorder(answers));
    socket->AddLuaEventListener(110, Recorder(echoes));
    socket->AddLuaEventListener(111, Recorder(broadcasts));
    socket->LuaSend(7, Bytes{});
    socket->LuaSend(110, Bytes{'e', 0, 'o'});
    socket->LuaSend(111, Bytes{'b'});
    // The body sends one 7 but waits for two, so this holds only once a second frame with that id
    // has reached the listener.
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2 && echoes.size() == 1 && broadcasts.size() == 1; }))
        << server.Log();
    // The explicit 3 keeps the zero byte; built from the literal alone, the string would end after
    // "e".
    EXPECT_EQ(echoes[0], std::string("e\0o", 3));
    EXPECT_EQ(broadcasts[0], "b");
    EXPECT_GE(socket->DelayTime(), 0.0f);
    EXPECT_LT(socket->DelayTime(), 60000.0f);
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST_F(SampleServerTest, AFloodArrivesWholeAndInOrder) {
    std::uint32_t next = 0;
    bool inOrder = true, done = false;
    socket->AddLuaEventListener(113, Core::Net::ProtoListener(&next, [&](const Engine::Bytes& body) {
                                      const std::uint32_t index = (std::uint32_t(body[0]) << 24) |
                                                                  (std::uint32_t(body[1]) << 16) |
                                                                  (std::uint32_t(body[2]) << 8) | body[3];
                                      // One bad frame leaves inOrder false for good, while next
                                      // still counts every frame for the total checked below.
                                      inOrder = inOrder && index == next && body.size() == 100;
                                      ++next;
                                  }));
    socket->AddLuaEventListener(114, Core::Net::ProtoListener(&done, [&](const Engine::Bytes&) { done = true; }));
    // The first four bytes, high byte first, are 0x4E20 = 78 * 256 + 32 = 20000.
    socket->LuaSend(112, Bytes{0, 0, 0x4E, 0x20, 0, 0, 0, 100});  // 20 000 frames of 100 bytes
    ASSERT_TRUE(RunUntil([&] { return done; })) << server.Log();
    EXPECT_EQ(next, 20000u);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    ASSERT_TRUE(RunUntil([&] { return !socket->IsConnected(); }));
    EXPECT_EQ(Errors("ReceiveSorket: "), std::vector<std::string>{"ReceiveSorket: the server closed the connection\n"});
}

}  // namespace
}  // namespace Vela::Testing
