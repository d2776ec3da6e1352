// The connection against a well-behaved server: connect texts, msgIds, the heartbeat cache,
// DelayTime, large frames, Closed and Dispose, reconnecting, and the single instance.

#include <gtest/gtest.h>

#include <stdexcept>

#include "NetFixture.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Core::Net::ClientSocket;
using Bytes = std::vector<std::uint8_t>;

// Drives the fixture's one ClientSocket against small local servers. The socket's threads connect,
// receive, write and beat in the background, while listeners are called from Run, so a test has to
// keep running frames until an expected message or count appears. Tests that need messages to stay
// queued wait without running a frame. The serialize and heartbeat hooks, the size limit and the
// debug flag are static state shared beyond a single connection.
Bytes Body(std::string_view text) { return Bytes(text.begin(), text.end()); }

using ConnectionTest = NetTest;

TEST_F(ConnectionTest, OnlyOneInstanceExists) {
    EXPECT_EQ(&ClientSocket::GetInstance(), socket.get());
    try {
        // The fixture's socket already holds the place of the single instance, so the constructor
        // itself must throw.
        ClientSocket second;
        ADD_FAILURE() << "a second instance was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "单件实例错误");
    }
}

TEST_F(ConnectionTest, ConnectingLogsBothWarningsAndEchoesArriveInOrder) {
    TestGameServer server(TestGameServer::Collect(true));
    std::vector<std::string> bodies;
    socket->AddLuaEventListener(20, Recorder(bodies));
    ASSERT_TRUE(ConnectTo(server));
    socket->Run();
    const std::string where = "host=127.0.0.1,port=" + std::to_string(server.Port());
    // Connected before the first frame ran: only the last text set is logged.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning), std::vector<std::string>{"服务器连接成功..." + where})
        << "only the last text set before the frame is logged";

    // Bodies are numbered so that the echoes prove order as well as number, through the writer,
    // the server, the queue and the dispatch.
    for (int i = 0; i < 50; ++i) socket->LuaSend(20, Body("m" + std::to_string(i)));
    ASSERT_TRUE(RunUntil([&] { return bodies.size() == 50; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(bodies[static_cast<std::size_t>(i)], "m" + std::to_string(i));

    // A failed attempt sets no warning of its own, so the first one is what the next frame logs.
    socket->SetIp("127.0.0.1", 0);
    socket->Connect();
    // Nothing can be connected to on port 0, so the attempt fails, and the failure appears as an
    // error, separate from the warning texts.
    ASSERT_TRUE(RunUntil([&] { return !Errors("ConnectCallback:").empty(); }));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).back(), "开始连接服务器...host=127.0.0.1,port=0");
}

TEST_F(ConnectionTest, MsgIdsRunFromTwoToOneThousandOneAndWrap) {
    TestGameServer server(TestGameServer::Collect(false));
    socket->LuaSend(20, Body("before"));  // not connected: nothing sent, no id taken
    ASSERT_TRUE(ConnectTo(server));
    // The nth frame gets msgId n + 1: the 1000th gets 1001, and the 1001st starts over at 2. One
    // send more than the thousand ids is the least that shows the wrap.
    for (int i = 0; i < 1001; ++i) socket->LuaSend(20, Body("x"));
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 1001; }));
    const auto frames = server.Received();
    EXPECT_EQ(frames.front().msgId, 2);
    EXPECT_EQ(frames[999].msgId, 1001) << "the 1000th frame";
    EXPECT_EQ(frames[1000].msgId, 2) << "then back to 2";
    for (const auto& frame : frames) {
        EXPECT_GE(frame.msgId, 2);
        EXPECT_LE(frame.msgId, 1001);
    }

    // A new connection starts again at 2.
    socket->Closed();
    ASSERT_TRUE(ConnectTo(server));
    socket->LuaSend(20, Body("again"));
    // The server's count runs on across connections, hence 1001 + 1.
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 1002; }));
    EXPECT_EQ(server.Received().back().msgId, 2);
}

TEST_F(ConnectionTest, DebugModeAsksTheNameHookOnSendsAndDispatches) {
    TestGameServer server(TestGameServer::Collect(true));
    std::vector<std::pair<std::uint16_t, bool>> asked;
    socket->Init([&asked](std::uint16_t id, bool getName) -> std::optional<std::string> {
        asked.emplace_back(id, getName);
        return "name";
    });
    std::vector<std::string> seen;
    socket->AddLuaEventListener(20, Recorder(seen));
    ASSERT_TRUE(ConnectTo(server));
    // Sent while debug mode is still off, so the send asks nothing. Its echo comes back ahead of
    // the one for 20 and may be dispatched with debug mode on, but it has no listener and so asks
    // nothing either.
    socket->LuaSend(21, Body("not listened to"));
    AppConst::DebugMode = true;
    socket->LuaSend(20, Body("x"));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
    AppConst::DebugMode = false;
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint16_t, bool>>{{20, true}, {20, true}}))
        << "the send, then the dispatch; a message without listeners asks nothing";
}

TEST_F(ConnectionTest, ObjectMessagesAreSerialisedByTheHook) {
    TestGameServer server(TestGameServer::Collect(false));
    ASSERT_TRUE(ConnectTo(server));
    // With no hook set the send fails before anything is written: the server later counts one
    // frame, the one from the second send.
    EXPECT_THROW(socket->Send(30, Engine::FieldValue(std::string("obj"))), std::logic_error);
    EXPECT_TRUE(socket->IsConnected()) << "a missing hook is the caller's failure, not the connection's";
    ClientSocket::Serialize = [](std::uint16_t, Engine::FieldValue msg) { return Body(*msg.As<std::string>()); };
    socket->Send(30, Engine::FieldValue(std::string("obj")));
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 1; }));
    EXPECT_EQ(Text(server.Received()[0].body), "obj");
    EXPECT_EQ(server.Received()[0].protoId, 30);
}

TEST_F(ConnectionTest, TheHeartbeatHookRunsEachFrameUntilAFrameIsCachedAndTheCacheOutlivesConnections) {
    TestGameServer server(TestGameServer::Collect(false));
    int hookCalls = 0;
    // Run calls the hook while the socket is connected and no heartbeat frame is cached. The third
    // call sends protocol 7, which fills the cache, so the remaining frames of the loop below must
    // not call it again.
    ClientSocket::hurtBeatAction = [&] {
        ++hookCalls;
        if (hookCalls == 3) socket->LuaSend(7, Body("beat"));
    };
    socket->Run();
    EXPECT_EQ(hookCalls, 0) << "not connected";
    ASSERT_TRUE(ConnectTo(server));
    for (int i = 0; i < 6; ++i) socket->Run();
    EXPECT_EQ(hookCalls, 3);
    EXPECT_TRUE(socket->HasCachedHurtBeat());
    // One heartbeat send writes the frame twice, so the counts in this test go up in twos.
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 2; }));

    // Once a frame is cached, the body passed for protocol 7 is not used: the cached bytes go out
    // again.
    socket->LuaSend(7, Body("ignored"));
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 4; }));
    socket->Closed();
    ASSERT_TRUE(ConnectTo(server));
    // Neither Closed nor the new connection empties the cache, so the old body and the old msgId
    // are sent here too.
    socket->LuaSend(7, Body("ignored too"));
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 6; }));
    const auto frames = server.Received();
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.protoId, 7);
        EXPECT_EQ(Text(frame.body), "beat");
        EXPECT_EQ(frame.msgId, frames[0].msgId) << "the cached frame, msgId included";
    }
    // Still three after the reconnect, because the cache was never empty again.
    EXPECT_EQ(hookCalls, 3);
}

TEST_F(ConnectionTest, TheHeartbeatThreadBeatsTwoFramesFiveSecondsAfterConnecting) {
    TestGameServer server(TestGameServer::Collect(false));
    ASSERT_TRUE(ConnectTo(server));
    // This send fills the cache and accounts for the first two frames; without a cached frame the
    // thread would have nothing to repeat.
    socket->LuaSend(7, Body("beat"));
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() == 2; }));
    // No further send is made here, so the next two frames come from the heartbeat thread. The
    // test asks for at least four, because a slow run may see more.
    ASSERT_TRUE(RunUntil([&] { return server.ReceivedCount() >= 4; }, 30));
    EXPECT_EQ(Text(server.Received()[3].body), "beat");
}

TEST_F(ConnectionTest, OnlyMsgIdTwoUpdatesTheDelay) {
    // Before any heartbeat the send time is 0, so a msgId-2 frame gives a large delay.
    Bytes stream = EncodeFrame(9, 3, "three");
    TestGameServer first(TestGameServer::SendPieces(stream, {}, TestGameServer::Then::StayOpen));
    std::vector<std::string> seen;
    socket->AddLuaEventListener(9, Recorder(seen));
    ASSERT_TRUE(ConnectTo(first));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
    // The frame was dispatched, yet its msgId 3 leaves the delay at its starting value.
    EXPECT_EQ(socket->DelayTime(), 0.0f);

    // The second connection replaces the first without a call to Closed; the listener stays
    // registered and sees both frames.
    TestGameServer second(TestGameServer::SendPieces(EncodeFrame(9, 2, "two"), {}, TestGameServer::Then::StayOpen));
    ASSERT_TRUE(ConnectTo(second));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
    // With a send time of 0 the delay is the whole time since 1970, which is above 1e9 even when
    // counted in seconds.
    EXPECT_GT(socket->DelayTime(), 1.0e9f);
}

TEST_F(ConnectionTest, TheHeartbeatAnswerMeasuresASmallDelay) {
    TestGameServer server(TestGameServer::Collect(true));
    std::vector<std::string> answers;
    socket->AddLuaEventListener(7, Recorder(answers));
    ASSERT_TRUE(ConnectTo(server));
    // The first send on a new connection takes msgId 2, the id whose answer updates the delay. It
    // also records the send time that the delay is measured from.
    socket->LuaSend(7, Body("beat"));
    // Two answers, since the beat goes out as two frames.
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    EXPECT_GE(socket->DelayTime(), 0.0f);
    EXPECT_LT(socket->DelayTime(), 60000.0f) << "measured from the beat, not from 1970";
}

TEST_F(ConnectionTest, AFrameAboveTheWarningSizeIsDeliveredAndLogged) {
    // The limit only triggers a log entry. The frame's length is 200 + 6 = 206, well above 100,
    // and the listener must still get the whole body.
    ClientSocket::ReceiveSizeWaring = 100;
    TestGameServer server(
        TestGameServer::SendPieces(EncodeFrame(5, 3, std::string(200, 'L')), {}, TestGameServer::Then::StayOpen));
    std::vector<std::string> seen;
    socket->AddLuaEventListener(5, Recorder(seen));
    ASSERT_TRUE(ConnectTo(server));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], std::string(200, 'L'));
    EXPECT_EQ(Errors("msg size error"), std::vector<std::string>{"msg size error, packSize=[Rec:protoId=5,msgId=3,msgLen=206]"});
}

TEST_F(ConnectionTest, ClosedKeepsListenersAndDisposeForgetsThemButStaysUsable) {
    TestGameServer server(TestGameServer::Collect(true));
    std::vector<std::string> seen;
    socket->AddLuaEventListener(20, Recorder(seen));
    ASSERT_TRUE(ConnectTo(server));
    socket->Closed();
    EXPECT_FALSE(socket->IsConnected());
    // A send while closed is not kept for later: after reconnecting, the first body seen is the
    // next one.
    socket->LuaSend(20, Body("dropped"));
    ASSERT_TRUE(ClosedAndQuiet());

    ASSERT_TRUE(ConnectTo(server));
    socket->LuaSend(20, Body("kept"));
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], "kept");

    socket->Dispose();
    EXPECT_EQ(socket->ListenerCount(20), 0u);
    ASSERT_TRUE(ConnectTo(server));
    std::vector<std::string> again;
    socket->AddLuaEventListener(20, Recorder(again));
    socket->LuaSend(20, Body("after dispose"));
    ASSERT_TRUE(RunUntil([&] { return again.size() == 1; }));
    // The listener registered before Dispose was not called for the new message.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ConnectionTest, ClosedDropsQueuedMessagesAndStopsEveryThread) {
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 10; ++i) {
        const auto frame = EncodeFrame(5, 3, "q");
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    TestGameServer server(TestGameServer::SendPieces(stream, {}, TestGameServer::Then::StayOpen));
    std::vector<std::string> seen;
    socket->AddLuaEventListener(5, Recorder(seen));
    ASSERT_TRUE(ConnectTo(server));
    // Waiting must not run a frame here: Run would dispatch the ten messages before the close, and
    // the check that none were seen would fail.
    ASSERT_TRUE(QueuedAtLeast(10));
    // Receive, heartbeat and writer; the connect thread ends once it has started them.
    EXPECT_TRUE(Testing::RunUntil([&] { return socket->RunningThreads() == 3; }));
    socket->Closed();
    EXPECT_EQ(socket->QueuedCount(), 0u);
    // A frame after the close gives any leftover message its chance to reach the listener, which
    // is still registered.
    socket->Run();
    EXPECT_TRUE(seen.empty()) << "nothing queued before the close is dispatched after it";
    ASSERT_TRUE(ClosedAndQuiet());

    // The records of a dispatch go back to the pool: the same traffic again makes none.
    ASSERT_TRUE(ConnectTo(server));
    ASSERT_TRUE(QueuedAtLeast(10));
    socket->Run();
    EXPECT_EQ(seen.size(), 10u);
    // Read after the dispatch, when the ten records are back in the pool. The next ten messages
    // must be served from those, so the number may not change.
    const std::int64_t made = socket->RecordsMade();
    ASSERT_TRUE(ConnectTo(server));
    ASSERT_TRUE(QueuedAtLeast(10));
    socket->Run();
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(socket->RecordsMade(), made);
}

TEST_F(ConnectionTest, AReplacedAttemptDeliversNothing) {
    TestGameServer first(TestGameServer::SendPieces(EncodeFrame(5, 3, "first"), {}, TestGameServer::Then::StayOpen));
    TestGameServer second(TestGameServer::SendPieces(EncodeFrame(5, 3, "second"), {}, TestGameServer::Then::StayOpen));
    std::vector<std::string> seen;
    socket->AddLuaEventListener(5, Recorder(seen));
    socket->SetIp("127.0.0.1", first.Port());
    // No frame runs between the two Connect calls, so the second one replaces an attempt that may
    // still be in progress.
    socket->Connect();
    socket->SetIp("127.0.0.1", second.Port());
    socket->Connect();
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
    // More frames after the first message give a late one from the replaced connection time to
    // show up.
    for (int i = 0; i < 20; ++i) socket->Run();
    EXPECT_EQ(seen, std::vector<std::string>{"second"});
    EXPECT_TRUE(RunUntil([&] { return socket->RunningThreads() == 3; })) << "the first attempt's thread has ended";
}

}  // namespace
}  // namespace Vela::Testing
