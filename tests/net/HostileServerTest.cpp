// The connection against servers that misbehave: frames cut anywhere, lengths that lie, closes
// and resets mid-frame, a peer that stops reading, garbage, silence, a refused port; afterwards
// the connection reconnects with no thread left behind.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "NetFixture.h"

namespace Vela::Testing {
namespace {

using Core::Net::NetLimits;
using Bytes = std::vector<std::uint8_t>;
using Then = TestGameServer::Then;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class HostileServerTest : public NetTest {
protected:
    // The listener for id 5 is added once, before any connection. ExpectReconnects adds none of
    // its own, so it also shows that listeners survive a close.
    HostileServerTest() {
        socket->AddLuaEventListener(5, Recorder(bodies));
    }
    // Connects to a server playing `behaviour` and runs frames until `done`.
    void Play(TestGameServer::Behaviour behaviour, const std::function<bool()>& done) {
        server = std::make_unique<TestGameServer>(std::move(behaviour));
        // A hostile server may end the connection before a test could see it open.
        socket->SetIp("127.0.0.1", server->Port());
        socket->Connect();
        // `done` alone can hold too early: !IsConnected() is true before the attempt has even
        // begun. Waiting for the accept as well ties the result to this server. A failed ASSERT
        // here leaves Play but not the calling test.
        ASSERT_TRUE(RunUntil([&] { return server->Accepted() == 1 && done(); }));
    }
    // Then: a normal server still works with the same object, and nothing is left running.
    void ExpectReconnects() {
        TestGameServer echo(TestGameServer::Collect(true));
        ASSERT_TRUE(ConnectTo(echo));
        // Earlier bodies stay in the list, so the echo is recognised by the count growing by one
        // and not by an absolute number.
        const std::size_t before = bodies.size();
        socket->LuaSend(5, Bytes{'o', 'k'});
        ASSERT_TRUE(RunUntil([&] { return bodies.size() == before + 1; }));
        EXPECT_EQ(bodies.back(), "ok");
        socket->Closed();
        EXPECT_TRUE(ClosedAndQuiet());
    }
    std::unique_ptr<TestGameServer> server;
    std::vector<std::string> bodies;
};

// A frame is a 4-byte length, a 6-byte header and the body, and the length counts header plus
// body. The four frames take 15, 10, 3010 and 15 bytes, so they start at offsets 0, 15, 25 and
// 3035 of 3050. The cuts in the split cases are offsets into this stream.
const Bytes kStream = Join({EncodeFrame(5, 3, "alpha"), EncodeFrame(5, 4, ""), EncodeFrame(5, 5, std::string(3000, 'b')),
                            EncodeFrame(5, 6, "omega")});

struct SplitCase {
    const char* name;
    std::vector<std::size_t> cuts;
};

class SplitTest : public HostileServerTest, public ::testing::WithParamInterface<SplitCase> {};

// However the stream is cut, the receiver has to put the same four bodies together in order. The
// 3000-byte body makes one frame span several reads in the cases that cut it, and the empty one
// checks that a frame without a body still reaches the listener.
TEST_P(SplitTest, FramesCutAnywhereArriveWhole) {
    Play(TestGameServer::SendPieces(kStream, GetParam().cuts, Then::StayOpen), [&] { return bodies.size() == 4; });
    EXPECT_EQ(bodies[0], "alpha");
    EXPECT_EQ(bodies[1], "") << "length 6 is an empty body";
    EXPECT_EQ(bodies[2], std::string(3000, 'b'));
    EXPECT_EQ(bodies[3], "omega");
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

// Gives the cuts 1 to upTo - 1, so EveryByte(40) sends the first 39 bytes singly. That covers the
// first two frames and the length, header and first bytes of the third.
std::vector<std::size_t> EveryByte(std::size_t upTo) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < upTo; ++i) cuts.push_back(i);
    return cuts;
}

// With frames starting at 0, 15 and 25, the cuts 2, 17 and 27 each fall two bytes into a length
// field. 6, 9 and 23 fall inside the first two headers, and 12, 40, 1500 and 3030 inside the
// bodies.
INSTANTIATE_TEST_SUITE_P(Splits, SplitTest,
                         ::testing::Values(SplitCase{"allAtOnce", {}}, SplitCase{"insideTheLength", {2, 17, 27}},
                                           SplitCase{"insideTheHeader", {6, 9, 23}},
                                           SplitCase{"insideTheBody", {12, 40, 1500, 3030}},
                                           SplitCase{"byteByByteHead", EveryByte(40)},
                                           SplitCase{"justBeforeTheLastFrame", {kStream.size() - 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileServerTest, LengthsBelowSixAreLoggedAndDroppedAndTheStreamGoesOn) {
    Bytes stream;
    for (std::uint32_t length = 0; length <= 5; ++length) {
        // Each short length is followed by exactly that many filler bytes, so dropping them leaves
        // the reader at the next length field. If it skipped too few or too many, "after" would
        // not be found.
        stream = Join({stream, LengthField(length), Bytes(length, 0xEE)});
    }
    stream = Join({stream, EncodeFrame(5, 3, "after")});
    Play(TestGameServer::SendPieces(stream, {}, Then::StayOpen), [&] { return bodies.size() == 1; });
    EXPECT_EQ(bodies[0], "after");
    const auto errors = Errors("SetProtoMsg: ");
    // One error for each length from 0 to 5, in stream order, so the first and last entries name 0
    // and 5.
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0], "SetProtoMsg: frame length 0 is below the 6-byte header");
    EXPECT_EQ(errors[5], "SetProtoMsg: frame length 5 is below the 6-byte header");
    EXPECT_TRUE(socket->IsConnected());
    ExpectReconnects();
}

struct BadLengthCase {
    const char* name;
    std::uint32_t length;
    const char* error;
};

class BadLengthTest : public HostileServerTest, public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(BadLengthTest, IsRefusedAndClosesTheConnection) {
    // The limit is 1048576 bytes, set before connecting. The cases rely on it: 1048577 is the
    // smallest length refused for being too large.
    socket->SetLimits(NetLimits{.maxFrameBytes = 1 << 20});
    // The zero bytes after the bad length must not be read as frames. The exact comparison of the
    // errors below would show any further message.
    const Bytes stream = Join({EncodeFrame(5, 3, "before"), LengthField(GetParam().length), Bytes(64, 0)});
    Play(TestGameServer::SendPieces(stream, {}, Then::StayOpen), [&] { return !socket->IsConnected(); });
    ASSERT_TRUE(ClosedAndQuiet());
    // The frame before may have been dispatched, or returned to the pool by the close.
    EXPECT_LE(bodies.size(), 1u);
    EXPECT_EQ(Errors("ReceiveSorket: "), std::vector<std::string>{std::string("ReceiveSorket: ") + GetParam().error + "\n"});
    ExpectReconnects();
}

// The length is read as a signed 32-bit number, so 0xFFFFFFF0 is reported as -16 and 0x80000000 as
// -2147483648. Both ends of the range therefore need checking, not just the upper one.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BadLengthTest,
    ::testing::Values(BadLengthCase{"aboveTheBound", (1u << 20) + 1, "frame length 1048577 is outside 0..1048576"},
                      BadLengthCase{"negative", 0xFFFFFFF0u, "frame length -16 is outside 0..1048576"},
                      BadLengthCase{"topBitOnly", 0x80000000u, "frame length -2147483648 is outside 0..1048576"},
                      BadLengthCase{"huge", 0x7FFFFFFFu, "frame length 2147483647 is outside 0..1048576"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileServerTest, GarbageIsRefusedByItsLength) {
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    Play(TestGameServer::SendPieces(Bytes(request.begin(), request.end()), {}, Then::StayOpen),
         [&] { return !socket->IsConnected(); });
    // The first four characters, "GET ", are the bytes 47 45 54 20 in hex. Read with the high byte
    // first they give 0x47455420, which is 1195725856 and far above the 16777216 that applies when
    // no limit is set.
    EXPECT_EQ(Errors("ReceiveSorket: "),
              std::vector<std::string>{"ReceiveSorket: frame length 1195725856 is outside 0..16777216\n"});
    ExpectReconnects();
}

TEST_F(HostileServerTest, ACloseMidFrameEndsTheConnectionWithoutTheHalfFrame) {
    const Bytes half = EncodeFrame(5, 3, "never whole");
    // Twelve bytes are the length, the header and two characters of the body, so the receiver is
    // waiting for the rest when the close comes. The complete frame ahead of it must still be
    // delivered.
    const Bytes stream = Join({EncodeFrame(5, 3, "whole"), Bytes(half.begin(), half.begin() + 12)});
    Play(TestGameServer::SendPieces(stream, {}, Then::Close), [&] { return !socket->IsConnected(); });
    ASSERT_TRUE(ClosedAndQuiet());
    EXPECT_EQ(bodies, std::vector<std::string>{"whole"});
    EXPECT_EQ(Errors("ReceiveSorket: "), std::vector<std::string>{"ReceiveSorket: the server closed the connection\n"});
    ExpectReconnects();
}

TEST_F(HostileServerTest, AResetEndsTheConnection) {
    const Bytes half = EncodeFrame(5, 3, "cut");
    Play(TestGameServer::SendPieces(Bytes(half.begin(), half.begin() + 7), {}, Then::Reset),
         [&] { return !socket->IsConnected(); });
    ASSERT_TRUE(ClosedAndQuiet());
    const auto errors = Errors("ReceiveSorket: ");
    ASSERT_EQ(errors.size(), 1u);
    // Either wording is accepted, but there must be exactly one line. The seven bytes sent end
    // inside the header, so no body may arrive.
    EXPECT_TRUE(errors[0] == "ReceiveSorket: Connection reset by peer\n" ||
                errors[0] == "ReceiveSorket: the server closed the connection\n")
        << errors[0];
    EXPECT_TRUE(bodies.empty());
    ExpectReconnects();
}

TEST_F(HostileServerTest, APeerThatStopsReadingTimesTheWriteOut) {
    // The queue limit is raised to 256 MiB so that it cannot end the connection first: the loop
    // below queues at most 80 bodies of 256 KiB, or 20 MiB. That leaves the 300 ms write timeout
    // as the cause.
    socket->SetLimits(NetLimits{.sendQueueBytes = 256 << 20, .sendTimeoutMs = 300});
    server = std::make_unique<TestGameServer>(TestGameServer::Silent());
    ASSERT_TRUE(ConnectTo(*server));
    const Bytes body(256 * 1024, 'w');
    for (int i = 0; i < 80 && socket->IsConnected(); ++i) socket->LuaSend(5, body);
    ASSERT_TRUE(RunUntil([&] { return !socket->IsConnected(); }));
    ASSERT_TRUE(ClosedAndQuiet());
    EXPECT_EQ(Errors("SendCallback: "), std::vector<std::string>{"SendCallback: the server read nothing for 300 ms\n"})
        << ::testing::PrintToString(log.Messages(Engine::LogLevel::Error));
    ExpectReconnects();
}

TEST_F(HostileServerTest, BytesWaitingToBeWrittenAreBounded) {
    socket->SetLimits(NetLimits{.sendQueueBytes = 1 << 20});
    server = std::make_unique<TestGameServer>(TestGameServer::Silent());
    ASSERT_TRUE(ConnectTo(*server));
    const Bytes body(64 * 1024, 'w');
    int sent = 0;
    // No frame is run in this loop, so the close has to come from the sending side itself. Sixteen
    // bodies of 64 KiB already make 1 MiB, but the system's socket buffers take some first, so the
    // number of sends varies; 5000 just stops an endless loop.
    while (sent < 5000 && socket->IsConnected()) {
        socket->LuaSend(5, body);
        ++sent;
    }
    EXPECT_FALSE(socket->IsConnected()) << "after " << sent << " sends";
    ASSERT_TRUE(ClosedAndQuiet());
    EXPECT_EQ(Errors("SendMsg: "), std::vector<std::string>{"SendMsg: more than 1048576 bytes wait to be written\n"});
    ExpectReconnects();
}

TEST_F(HostileServerTest, AServerThatNeverAnswersKeepsTheConnectionUntilClosed) {
    server = std::make_unique<TestGameServer>(TestGameServer::Silent());
    ASSERT_TRUE(ConnectTo(*server));
    // Thirty frames without any reply must leave the connection open. The check after Closed()
    // adds that closing on purpose logs no error, unlike a close by the server.
    for (int i = 0; i < 30; ++i) socket->Run();
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_TRUE(bodies.empty());
    socket->Closed();
    ASSERT_TRUE(ClosedAndQuiet());
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
    ExpectReconnects();
}

TEST_F(HostileServerTest, ARefusedPortFailsTheAttempt) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, so bind lets the system choose a free one, and getsockname
    // reads back which it was.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);  // bound, never listening, now free: connecting is refused

    socket->SetIp("127.0.0.1", ntohs(address.sin_port));
    socket->Connect();
    // There is no open connection to wait for, so the logged error marks the end of the attempt.
    ASSERT_TRUE(RunUntil([&] { return !Errors("ConnectCallback:").empty(); }));
    EXPECT_EQ(Errors("ConnectCallback:"), std::vector<std::string>{"ConnectCallback:Connection refused\n"});
    EXPECT_FALSE(socket->IsConnected());
    ASSERT_TRUE(ClosedAndQuiet());
    ExpectReconnects();
}

TEST_F(HostileServerTest, AnUnknownHostOrBadPortFailsTheAttempt) {
    struct Case {
        std::string host;
        int port;
        std::string error;
    };
    // Names under .invalid are reserved and do not resolve. That error is compared up to the colon
    // because the text after it comes from the resolver, while the port errors are given in full.
    for (const Case& c : {Case{"no-such-host.invalid", 80, "ConnectCallback:cannot resolve host no-such-host.invalid: "},
                          Case{"127.0.0.1", 0, "ConnectCallback:port 0 is outside 1..65535\n"},
                          Case{"127.0.0.1", 70000, "ConnectCallback:port 70000 is outside 1..65535\n"}}) {
        // The log keeps the errors of earlier cases, so each attempt is awaited as one more line
        // than before.
        const std::size_t before = Errors("ConnectCallback:").size();
        socket->SetIp(c.host, c.port);
        socket->Connect();
        ASSERT_TRUE(RunUntil([&] { return Errors("ConnectCallback:").size() > before; })) << c.host << ":" << c.port;
        EXPECT_TRUE(Errors("ConnectCallback:").back().starts_with(c.error)) << Errors("ConnectCallback:").back();
        EXPECT_FALSE(socket->IsConnected());
    }
    ASSERT_TRUE(ClosedAndQuiet());
}

}  // namespace
}  // namespace Vela::Testing
