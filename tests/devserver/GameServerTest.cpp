// `vela devserver` as a child process, spoken to over real sockets: the heartbeat's answer, echo,
// broadcast, flood, chat, the bounds on what a client can make it hold, and its stop on signals.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "DevServerProcess.h"
#include "FrameSocket.h"
#include "common.pb.h"

namespace Vela::Testing {
namespace {

// The protocol ids the tests send and expect. `FrameSocket::Echo` has its own constant for 110, so
// the two must change together.
constexpr std::uint16_t kHeartbeat = 7, kError = 99, kEcho = 110, kBroadcast = 111, kFlood = 112,
                        kFloodFrame = 113, kFloodEnd = 114, kChat = 201;

// GoogleTest builds a new fixture for each test, so each one talks to its own server process. The
// server starts with the member below, before `SetUp` runs; when it did not start, the fatal
// assertion skips the test body and shows the log.
class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Log(); }

    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    // `TcpPort()` gives the port the server printed.
    DevServerProcess server{"--port 0"};
};

// Uses EXPECT because the ASSERT macros need a function returning void. Without a frame it returns
// a default notice, so the caller's comparisons fail instead of reading an empty optional. Error
// notices carry msgId 0, whatever the request's was.
game::ErrorNotice ReadErrorNotice(FrameSocket& client) {
    game::ErrorNotice notice;
    auto frame = client.Read();
    EXPECT_TRUE(frame);
    if (!frame) return notice;
    EXPECT_EQ(frame->protoId, kError);
    EXPECT_EQ(frame->msgId, 0);
    EXPECT_TRUE(notice.ParseFromString(frame->body));
    return notice;
}

TEST_F(GameServerTest, AnswersTheHeartbeatWithMsgId2AndItsSeq) {
    FrameSocket client(server.TcpPort());
    game::Heartbeat beat;
    beat.set_client_time(12345);
    beat.set_seq(41);
    ASSERT_TRUE(client.Send(17, kHeartbeat, beat.SerializeAsString()));
    // A body that is not a heartbeat is answered too: the client only times the answer.
    ASSERT_TRUE(client.Send(18, kHeartbeat, "\xff\xff"));
    // Answers come in the order of the requests: seq 41 for the real heartbeat, then 0 for the
    // unreadable body. Both carry msgId 2, not the 17 and 18 that were sent.
    for (std::uint32_t seq : {41u, 0u}) {
        auto frame = client.Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->protoId, kHeartbeat);
        EXPECT_EQ(frame->msgId, 2);
        game::HeartbeatAnswer answer;
        ASSERT_TRUE(answer.ParseFromString(frame->body));
        EXPECT_EQ(answer.seq(), seq);
        EXPECT_GT(answer.server_time(), 1'600'000'000'000);  // milliseconds since 1970
    }
}

TEST_F(GameServerTest, EchoesEveryBodyAsItIsInAnySplit) {
    FrameSocket client(server.TcpPort());
    const std::vector<std::string> bodies = {"", "a", std::string("\0\x01\xff", 3),
                                             std::string(200'000, 'q')};
    std::string stream;
    for (const std::string& body : bodies) stream += FrameBytes(1001, kEcho, body);
    // A byte at a time for the first frames, then the rest at once.
    for (std::size_t i = 0; i < 20; ++i) ASSERT_TRUE(client.SendRaw(stream.substr(i, 1)));
    // The 20 single bytes were the whole 10-byte frame with the empty body and the head of the
    // second frame. This send therefore begins with the second frame's body, "a", and the other
    // two frames follow.
    ASSERT_TRUE(client.SendRaw(stream.substr(20)));
    for (const std::string& body : bodies) {
        auto frame = client.Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->protoId, kEcho);
        // The request's msgId 1001 is not echoed; only the body comes back unchanged.
        EXPECT_EQ(frame->msgId, 0);
        EXPECT_EQ(frame->body, body);
    }
}

TEST_F(GameServerTest, BroadcastReachesEveryClientTheSenderIncluded) {
    FrameSocket first(server.TcpPort()), second(server.TcpPort());
    // The echo answer proves both are connected before the broadcast goes out.
    for (FrameSocket* client : {&first, &second}) ASSERT_EQ(client->Echo("ready"), "ready");
    // The second client sends and both read below, so the sender has to receive its own message as
    // well.
    ASSERT_TRUE(second.Send(3, kBroadcast, "to everyone"));
    for (FrameSocket* client : {&first, &second}) {
        auto frame = client->Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->protoId, kBroadcast);
        EXPECT_EQ(frame->body, "to everyone");
    }
}

TEST_F(GameServerTest, FloodsCountFramesOfSizeInOrderThenEnds) {
    struct Case {
        std::uint32_t count, size;
    };
    FrameSocket client(server.TcpPort());
    // Sizes 0 and 3 are too small for the frame number, count 0 must give the end frame alone, and
    // 1 MiB is the largest size under the default output bound. All cases share one connection, so
    // a surplus frame from one would fail the next.
    for (const Case c : {Case{5000, 64}, Case{3, 0}, Case{3, 3}, Case{0, 64}, Case{2, 1024 * 1024}}) {
        ASSERT_TRUE(client.Send(2, kFlood, Uint32Bytes(c.count, c.size)));
        for (std::uint32_t i = 0; i < c.count; ++i) {
            auto frame = client.Read();
            ASSERT_TRUE(frame) << i;
            ASSERT_EQ(frame->protoId, kFloodFrame);
            ASSERT_EQ(frame->body.size(), c.size);
            // The first four body bytes hold the frame's index, which shows that no frame is lost,
            // doubled or out of order. Shorter bodies have no room for it.
            if (c.size >= 4) {
                ASSERT_EQ(ReadUint32(frame->body), i);
            }
        }
        auto end = client.Read();
        ASSERT_TRUE(end);
        EXPECT_EQ(end->protoId, kFloodEnd);
        // The end frame repeats the request's count and size.
        EXPECT_EQ(end->body, Uint32Bytes(c.count, c.size));
    }
}

TEST_F(GameServerTest, RefusesBadFloodRequestsAndGoesOn) {
    FrameSocket client(server.TcpPort());
    // Two wrong body lengths, then two sizes past the bound: one just above it, and 0xFFFFFFFF,
    // which must be read as unsigned and not as -1.
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        {"", "a flood request is 8 bytes (count, size), not 0"},
        {std::string(9, '\0'), "a flood request is 8 bytes (count, size), not 9"},
        {Uint32Bytes(1, 1024 * 1024 + 1), "flood frame size 1048577 is above the bound of 1048576"},
        {Uint32Bytes(1, 0xFFFFFFFFu), "flood frame size 4294967295 is above the bound of 1048576"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(client.Send(2, kFlood, c.body));
        const game::ErrorNotice notice = ReadErrorNotice(client);
        EXPECT_EQ(notice.code(), game::BAD_REQUEST);
        EXPECT_EQ(notice.proto_id(), kFlood);
        EXPECT_EQ(notice.text(), c.text);
    }
    ASSERT_TRUE(client.Send(2, 4242, "?"));
    EXPECT_EQ(ReadErrorNotice(client).text(), "unknown protocol id 4242");
    // `Echo` takes the very next frame, so this shows both that the connection survived five
    // refusals and that no flood frame slipped out after them.
    EXPECT_EQ(client.Echo("still here"), "still here");
}

TEST_F(GameServerTest, ChatNeedsALogin) {
    FrameSocket client(server.TcpPort());
    // The login is checked even though the body is empty: the answer is NOT_LOGGED_IN, not a
    // complaint about the content.
    ASSERT_TRUE(client.Send(2, kChat, ""));
    const game::ErrorNotice notice = ReadErrorNotice(client);
    EXPECT_EQ(notice.code(), game::NOT_LOGGED_IN);
    EXPECT_EQ(notice.proto_id(), kChat);
}

TEST(GameServerBoundsTest, ClosesTheConnectionOfALengthOutOfBoundsAndServesOthers) {
    DevServerProcess server("--port 0 --max-frame 4096");
    ASSERT_TRUE(server.Started()) << server.Log();
    const struct {
        std::uint32_t length;
        const char* logged;
    } cases[] = {
        {4097, "frame length 4097 is above the bound of 4096 bytes"},
        {0x7FFFFFFFu, "frame length 2147483647 is above the bound of 4096 bytes"},
        {0xFFFFFFFFu, "frame length -1 is negative"},
        {0, "frame length 0 is below the header's 6 bytes"},
        {5, "frame length 5 is below the header's 6 bytes"},
    };
    // Stays connected through all the cases, so the echo at the end shows that closing one
    // connection leaves another alone.
    FrameSocket bystander(server.TcpPort());
    for (const auto& c : cases) {
        // Each case needs a new connection, because the server closes the one before.
        FrameSocket client(server.TcpPort());
        // A whole frame at the bound is fine; the bad length after it ends the connection.
        ASSERT_TRUE(client.Send(2, kEcho, std::string(4096 - 6, 'm')));
        auto answer = client.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.size(), 4090u);
        // The bad length is followed by four more bytes, not a complete head. The server has to
        // refuse on the length alone, without waiting for the frame.
        ASSERT_TRUE(client.SendRaw(Uint32Bytes(c.length, 0x00020007)));
        EXPECT_TRUE(client.ClosedByServer()) << c.length;
        // The log is read right after the close was seen, so the server must write the reason
        // before it closes the connection.
        EXPECT_NE(server.Log().find(c.logged), std::string::npos) << server.Log();
    }
    EXPECT_EQ(bystander.Echo("unharmed"), "unharmed");
}

TEST(GameServerBoundsTest, DropsAClientThatStopsReadingWithoutGrowing) {
    DevServerProcess server("--port 0 --max-output 1048576");
    ASSERT_TRUE(server.Started()) << server.Log();
    // Taken before any client connects. The value is a peak, so the difference further down
    // catches growth even if the memory was given back since. It is in KiB: 64 * 1024 allows 64
    // MiB.
    const long before = server.PeakMemoryKiB();
    FrameSocket reader(server.TcpPort());
    FrameSocket stalled(server.TcpPort());
    // Echo requests that are never read: their answers pile up at the server until it drops
    // the client. Without the bound this would pass the 512 MiB below with the server's memory
    // growing as much.
    const std::string request = FrameBytes(2, kEcho, std::string(64 * 1024, 'e'));
    // Each request is 65546 bytes on the wire, so a server that never dropped the client would
    // take 8191 of them before the loop gives up. The loop is meant to end earlier, with a failed
    // send.
    std::size_t sent = 0;
    while (sent < (512u << 20) && stalled.SendRaw(request)) sent += request.size();
    EXPECT_LT(sent, 512u << 20) << "the server never dropped the client that does not read";
    EXPECT_NE(server.Log().find("it does not read"), std::string::npos) << server.Log();
    // The kernel's socket buffers hold some megabytes; the server itself holds about one.
    EXPECT_LT(server.PeakMemoryKiB() - before, 64 * 1024) << "before " << before;
    // This client was connected all along and still gets its answer, so only the stalled one was
    // dropped.
    EXPECT_EQ(reader.Echo("served"), "served");
}

TEST(GameServerBoundsTest, AFloodLeavesRoomForAnswersUnderASmallOutputBound) {
    // The flood frame bound follows the output bound: 65536 / 4 = 16384, below the 1 MiB of the
    // default. The request for 16385 is one byte past it.
    DevServerProcess server("--port 0 --max-output 65536");
    ASSERT_TRUE(server.Started()) << server.Log();
    FrameSocket client(server.TcpPort());
    // A quarter of the output bound is the largest flood frame.
    ASSERT_TRUE(client.Send(2, kFlood, Uint32Bytes(1, 16385)));
    EXPECT_EQ(ReadErrorNotice(client).text(), "flood frame size 16385 is above the bound of 16384");
    // Heartbeats sent while the flood is being written are answered between its frames.
    const std::uint32_t count = 20000;
    // 20000 frames of 16384 bytes are about 312 MiB against an output bound of 64 KiB, so the
    // server must produce the flood at the pace the client reads instead of queueing it.
    ASSERT_TRUE(client.Send(3, kFlood, Uint32Bytes(count, 16384)));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(client.Send(4, kHeartbeat, ""));
    std::uint32_t floodFrames = 0, answers = 0;
    for (bool ended = false; !ended;) {
        auto frame = client.Read();
        ASSERT_TRUE(frame) << "after " << floodFrames << " flood frames: " << server.Log();
        if (frame->protoId == kFloodFrame) {
            // The comparison uses the count before the increment, so one line checks the order and
            // counts the frame.
            ASSERT_EQ(ReadUint32(frame->body), floodFrames++);
        }
        if (frame->protoId == kHeartbeat) ++answers;
        ended = frame->protoId == kFloodEnd;
    }
    EXPECT_EQ(floodFrames, count);
    // Some heartbeat answers may be queued behind the end of the flood, so the rest are read here.
    // The 30-second read bound ends the wait if one is missing.
    while (answers < 20) {
        auto frame = client.Read();
        ASSERT_TRUE(frame);
        if (frame->protoId == kHeartbeat) ++answers;
    }
    // A client that does read must not be taken for a stalled one, however large the flood.
    EXPECT_EQ(server.Log().find("dropped"), std::string::npos) << server.Log();
}

TEST(GameServerManyTest, ServesManyClientsAtOnce) {
    DevServerProcess server("--port 0");
    ASSERT_TRUE(server.Started()) << server.Log();
    // `FrameSocket` can be neither copied nor moved, so the vector holds pointers. All 200
    // connections stay open until the test ends.
    std::vector<std::unique_ptr<FrameSocket>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<FrameSocket>(server.TcpPort()));
        ASSERT_TRUE(clients.back()->Connected());
    }
    // All requests go out before the first answer is read. Each text names its client, so an
    // answer sent to the wrong connection would show.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(clients[i]->Send(2, kEcho, "client " + std::to_string(i)));
    for (int i = 0; i < 200; ++i) {
        auto frame = clients[i]->Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body, "client " + std::to_string(i));
    }
}

TEST(GameServerManyTest, RefusesClientsPastTheBound) {
    DevServerProcess server("--port 0 --max-clients 2");
    ASSERT_TRUE(server.Started()) << server.Log();
    FrameSocket first(server.TcpPort()), second(server.TcpPort());
    // The echoes prove that the server has taken in both clients. Without them the third could be
    // counted before one of these.
    for (FrameSocket* client : {&first, &second}) ASSERT_EQ(client->Echo("in"), "in");
    FrameSocket third(server.TcpPort());
    // The kernel may complete the connection before the server looks at it, so the refusal shows
    // as a close and not as a failed connect.
    EXPECT_TRUE(third.ClosedByServer());
    EXPECT_NE(server.Log().find("2 clients are connected, the bound"), std::string::npos) << server.Log();
}

TEST(GameServerStopTest, StopsCleanlyOnSigintAndSigtermMidFlood) {
    for (int signal : {SIGINT, SIGTERM}) {
        DevServerProcess server("--port 0");
        ASSERT_TRUE(server.Started()) << server.Log();
        FrameSocket client(server.TcpPort());
        // More than four billion frames cannot finish during the test, so the signal arrives while
        // the flood is still running.
        ASSERT_TRUE(client.Send(2, kFlood, Uint32Bytes(0xFFFFFFFFu, 64)));
        // One frame read proves that the flood has begun before the signal is sent.
        ASSERT_TRUE(client.Read());
        // Exit code 0 means the server handled the signal itself; death by the signal would give
        // -1. The client has stopped reading by now, so the exit must not depend on the output
        // being drained.
        EXPECT_EQ(server.Stop(signal), 0) << server.Log();
        EXPECT_NE(server.Log().find("devserver: stopped"), std::string::npos);
    }
}

TEST(GameServerCommandLineTest, RefusesBadArgumentsWithExitCode2) {
    // Where the error is just an option's name, the test asks only that the message mentions it.
    // Numbers are plain decimal: 0x10 and 1e9 are refused.
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"", "--port is required"},
        {"--port 70000", "--port: expected a whole number from 0 to 65535, got \"70000\""},
        {"--port -1", "--port"},
        {"--port 0x10", "--port"},
        {"--port 0 --max-frame 10", "--max-frame"},
        {"--port 0 --max-output 1e9", "--max-output"},
        {"--port 0 --bogus", "vela devserver: unknown option \"--bogus\""},
    };
    for (const auto& c : cases) {
        DevServerProcess server(c.arguments);
        EXPECT_FALSE(server.Started());
        // Code 2 stands for a bad command line; a failure to listen gives 1, as the next test
        // shows.
        EXPECT_EQ(server.Wait(), 2) << c.arguments;
        EXPECT_NE(server.Log().find(c.error), std::string::npos) << c.arguments << ": " << server.Log();
    }
}

TEST(GameServerCommandLineTest, SaysWhenItCannotListen) {
    DevServerProcess holder("--port 0");
    ASSERT_TRUE(holder.Started());
    // `holder` is still alive and keeps its port, so this process cannot bind it. The port is
    // different in each run, which is why the expected text stops at the colon.
    DevServerProcess second("--port " + std::to_string(holder.TcpPort()));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Log().find("vela devserver: cannot listen on 127.0.0.1:"), std::string::npos)
        << second.Log();
    // An address that is not this machine's (TEST-NET-1).
    DevServerProcess foreign("--port 0 --host 192.0.2.1");
    EXPECT_EQ(foreign.Wait(), 1);
    EXPECT_NE(foreign.Log().find("vela devserver: cannot listen on 192.0.2.1:0: "), std::string::npos)
        << foreign.Log();
}

}  // namespace
}  // namespace Vela::Testing
