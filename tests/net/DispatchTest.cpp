// Per-frame dispatch: batch sizes under the limit, the batch array's growth, listener chains
// (registration, removal, failures) and messages nobody listens to.

#include <gtest/gtest.h>

#include <stdexcept>

#include "NetFixture.h"

namespace Vela::Testing {
namespace {

using Core::Net::ProtoListener;

// Lets a local server send a burst of numbered messages, waits until they are all queued and then
// dispatches them frame by frame. Because nothing is dispatched before the first Run, a test knows
// exactly what each frame has to work with. The batch cases measure how many messages one frame
// takes and how the array behind it grows. The listener tests build chains for a protocol and read
// from the recorded bodies which callbacks ran, in what order and for which messages.
std::vector<std::uint8_t> Burst(int count, std::uint16_t protoId = 5) {
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < count; ++i) {
        const auto frame = EncodeFrame(protoId, 3, std::to_string(i));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

class DispatchTest : public NetTest {
protected:
    // Connects to a server that sends `count` frames at once and waits until all are queued.
    void Queue(int count, bool record = true) {
        server = std::make_unique<TestGameServer>(
            TestGameServer::SendPieces(Burst(count), {}, TestGameServer::Then::StayOpen));
        // Pass record = false when a test has script listeners of its own: the first framework
        // listener on a protocol replaces the script listeners registered before it.
        if (record) socket->AddEventListener(5, Recorder(bodies));
        ASSERT_TRUE(ConnectTo(*server));
        ASSERT_TRUE(QueuedAtLeast(static_cast<std::size_t>(count)));
    }
    // Messages dispatched by one more frame.
    std::size_t OneFrame() {
        // Counts through the recorder on protocol 5, so it only works after Queue was called with
        // record left on.
        const std::size_t before = bodies.size();
        socket->Run();
        return bodies.size() - before;
    }
    std::unique_ptr<TestGameServer> server;
    std::vector<std::string> bodies;
};

// With the limit on, a batch is the queue length divided by rate, held between minCount and
// maxCount and never more than what is queued. With the limit off it is the whole queue.
struct BatchCase {
    const char* name;
    int queued;
    bool limit;
    int maxCount, minCount, rate;
    std::vector<std::size_t> perFrame;
    int arrayLength;  // after those frames
};

class BatchTest : public DispatchTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTest, DispatchesTheBatchTheLimitAllows) {
    const BatchCase& c = GetParam();
    socket->SetHandleMsg(c.limit, c.maxCount, c.minCount, c.rate);
    Queue(c.queued);
    for (std::size_t expected : c.perFrame) EXPECT_EQ(OneFrame(), expected);
    EXPECT_EQ(socket->RecvieArrLen(), c.arrayLength);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.front(), "0") << "in the order received";
    // The last body equals the count minus one, so together with the first body this catches a
    // lost or repeated message.
    EXPECT_EQ(bodies.back(), std::to_string(bodies.size() - 1));
}

// In the first case 100 / 3 gives 33; then 67 / 3 = 22 and 35 / 3 = 11 are both raised to 32,
// which leaves 3. With its own bounds, 100 / 2 = 50 is cut to 40, then 60 gives 30 and 30 gives
// 15. A rate of zero must not divide and falls back to the minimum. The array lengths are four
// thirds of the largest batch, rounded down: 33 gives 44, 40 gives 53, 100 gives 133, 128 gives
// 170. Batches of up to 32 leave it at 32.
INSTANTIATE_TEST_SUITE_P(
    Limits, BatchTest,
    ::testing::Values(BatchCase{"hundredGivesAThird", 100, true, 128, 32, 3, {33, 32, 32, 3}, 44},
                      BatchCase{"thirtyGivesAll", 30, true, 128, 32, 3, {30, 0}, 32},
                      BatchCase{"thousandGivesTheMaximum", 1000, true, 128, 32, 3, {128, 128, 128}, 170},
                      BatchCase{"limitOffGivesTheWholeQueue", 100, false, 128, 32, 3, {100, 0}, 133},
                      BatchCase{"rateZeroGivesTheMinimum", 100, true, 128, 32, 0, {32, 32}, 32},
                      BatchCase{"ownBounds", 100, true, 40, 10, 2, {40, 30, 15}, 53}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, MessagesWithoutListenersAreDroppedSilently) {
    server = std::make_unique<TestGameServer>(
        TestGameServer::SendPieces(Burst(3, 40), {}, TestGameServer::Then::StayOpen));
    socket->AddLuaEventListener(41, ProtoListener(&bodies, [](const Engine::Bytes&) {}));
    // Removal compares keys only, so a listener with the same key and no callback is enough to
    // name the one to remove.
    socket->RemoveLuaEventListener(41, ProtoListener(&bodies, nullptr));
    ASSERT_TRUE(ConnectTo(*server));
    ASSERT_TRUE(QueuedAtLeast(3));
    socket->Run();
    // Messages without a listener still leave the queue, otherwise they would take up room in
    // later batches.
    EXPECT_EQ(socket->QueuedCount(), 0u);
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST_F(DispatchTest, TheFirstFrameworkListenerReplacesEarlierOnesAndASecondKeepsTheFirst) {
    std::vector<std::string> script, first, second;
    socket->AddLuaEventListener(5, Recorder(script));
    EXPECT_EQ(socket->ListenerCount(5), 1u);
    socket->AddEventListener(5, Recorder(first));
    socket->AddEventListener(5, Recorder(second));
    // The first framework listener took the script listener's place, 1 stays 1, and the second was
    // appended.
    EXPECT_EQ(socket->ListenerCount(5), 2u);
    socket->AddLuaEventListener(5, Recorder(script));
    EXPECT_EQ(socket->ListenerCount(5), 3u) << "script listeners added later stay";

    server = std::make_unique<TestGameServer>(TestGameServer::SendPieces(Burst(1), {}, TestGameServer::Then::StayOpen));
    ASSERT_TRUE(ConnectTo(*server));
    ASSERT_TRUE(QueuedAtLeast(1));
    socket->Run();
    EXPECT_EQ(first, std::vector<std::string>{"0"});
    EXPECT_EQ(second, std::vector<std::string>{"0"});
    EXPECT_EQ(script, std::vector<std::string>{"0"}) << "only the one added after";
}

TEST_F(DispatchTest, RemovalTakesTheLastOccurrenceAndEmptyChainsStay) {
    std::vector<std::string> calls;
    auto tagged = [&calls](const void* key, std::string tag) {
        return ProtoListener(key, [&calls, tag](const Engine::Bytes&) { calls.push_back(tag); });
    };
    int a = 0, b = 0;
    socket->AddLuaEventListener(5, tagged(&a, "a1"));
    socket->AddLuaEventListener(5, tagged(&b, "b"));
    socket->AddLuaEventListener(5, tagged(&a, "a2"));
    // The chain is a1, b, a2 and both a entries share a key. The search runs from the end, so a2
    // goes and a1 keeps its place in front of b.
    socket->RemoveLuaEventListener(5, ProtoListener(&a, nullptr));
    socket->RemoveLuaEventListener(6, ProtoListener(&a, nullptr));  // no chain: nothing happens
    EXPECT_EQ(socket->ListenerCount(6), 0u);

    server = std::make_unique<TestGameServer>(TestGameServer::SendPieces(Burst(1), {}, TestGameServer::Then::StayOpen));
    ASSERT_TRUE(ConnectTo(*server));
    ASSERT_TRUE(QueuedAtLeast(1));
    socket->Run();
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b"}));
    // This takes the remaining a1. A chain emptied by removal counts as 0, the same as a protocol
    // that never had one.
    socket->RemoveLuaEventListener(5, ProtoListener(&a, nullptr));
    socket->RemoveLuaEventListener(5, ProtoListener(&b, nullptr));
    EXPECT_EQ(socket->ListenerCount(5), 0u);
}

TEST_F(DispatchTest, AFailingListenerIsLoggedOnceAndEndsItsChainForThatMessageOnly) {
    std::vector<std::string> after;
    int key = 0;
    // Only the body 1 throws. The recorder behind this listener misses that message, but the chain
    // runs in full again for 2.
    socket->AddLuaEventListener(5, ProtoListener(&key, [](const Engine::Bytes& body) {
                                    if (body == Engine::Bytes{'1'}) throw std::runtime_error("bad body");
                                }));
    socket->AddLuaEventListener(5, Recorder(after));
    Queue(3, false);
    socket->Run();
    EXPECT_EQ(after, (std::vector<std::string>{"0", "2"}));
    // The expected list has one entry, so a second log line for the same failure would show.
    EXPECT_EQ(Errors("ClientSocket: a listener of protocol 5 failed: bad body"),
              std::vector<std::string>{"ClientSocket: a listener of protocol 5 failed: bad body"});
}

TEST_F(DispatchTest, AListenerMayDisposeTheConnectionWhileItsChainRuns) {
    std::vector<std::string> seen;
    int key = 0;
    // Dispose clears the listeners and the queue while the dispatch is still inside this callback,
    // so the running chain must survive its own removal. Messages 1 and 2 then find no listener.
    socket->AddLuaEventListener(5, ProtoListener(&key, [this, &seen](const Engine::Bytes& body) {
                                    seen.push_back(Text(body));
                                    socket->Dispose();
                                }));
    Queue(3, false);
    socket->Run();
    EXPECT_EQ(seen, std::vector<std::string>{"0"}) << "the rest of the batch finds no listener";
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_EQ(socket->QueuedCount(), 0u);
}

}  // namespace
}  // namespace Vela::Testing
