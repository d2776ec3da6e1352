// The frame codec: the big-endian reader, outgoing frames, received records and the assembler
// over every way a stream can arrive in pieces.

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestGameServer.h"
#include "net/ClientSocket.h"
#include "net/FrameCodec.h"
#include "net/MsgSaving.h"
#include "net/ProtoMsg.h"

namespace Vela::Testing {
namespace {

using Core::Net::ClientSocket;
using Core::Net::FrameAssembler;
using Core::Net::MsgSaving;
using Core::Net::ProtoMsg;
using Bytes = std::vector<std::uint8_t>;

// Checks the frame codec on byte arrays in memory, with no connection. A frame is a four-byte
// length, a four-byte msgId, a two-byte protoId and the body, big-endian, and the length counts
// what follows it. Outgoing records build whole frames, while received records are given the frame
// without its length field. The assembler sits between stream and record: it cuts arriving pieces
// into frames and hands each one with its size to a callback. Its tests share one sample stream, a
// feeding helper and one set of expectations.
TEST(ReadBytesTest, ReadsUnsignedBigEndian) {
    const Bytes bytes = {0x00, 0x00, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE};
    struct Case {
        int offset, count;
        std::int32_t expected;
    };
    // Four bytes fill the sign bit, so FF FF FF FE reads as -2, while a single FF stays 255. A
    // count of zero or less reads nothing and gives 0.
    for (const Case& c : {Case{0, 4, 0x102}, Case{2, 2, 0x102}, Case{4, 4, -2}, Case{4, 1, 255}, Case{0, 0, 0},
                          Case{0, -3, 0}, Case{7, 1, 0xFE}}) {
        EXPECT_EQ(ClientSocket::ReadBytes(bytes, c.offset, c.count), c.expected) << c.offset << "," << c.count;
    }
}

TEST(MsgSavingTest, EncodesTheDocumentedThirteenBytes) {
    const Bytes body = {0xAA, 0xBB, 0xCC};
    MsgSaving record;
    record.SetMsgSaving(1001, std::span<const std::uint8_t>(body), 2);
    // The length covers msgId, protoId and body, 4 + 2 + 3 = 9; its own four bytes bring the frame
    // to 13. Length and text are checked before GetMsg, which drops the body.
    EXPECT_EQ(record.msgLen, 9);
    EXPECT_EQ(record.ToString(), "[Send:protoId=1001,msgId=2,msgLen=9]");
    const Bytes frame = record.GetMsg();
    EXPECT_EQ(frame, (Bytes{0, 0, 0, 9, 0, 0, 0, 2, 0x03, 0xE9, 0xAA, 0xBB, 0xCC}));
    EXPECT_FALSE(record.data) << "the body is dropped once encoded";
}

// Six is the smallest length a complete header can have. With msgId 1001 and protoId 7 the wide
// value lands in the four-byte field, which pins the order of the two ids.
TEST(MsgSavingTest, AnEmptyBodyIsTenBytesWithLengthSix) {
    MsgSaving record;
    record.SetMsgSaving(7, std::span<const std::uint8_t>(), 1001);
    EXPECT_EQ(record.GetMsg(), (Bytes{0, 0, 0, 6, 0, 0, 0x03, 0xE9, 0, 7}));
}

TEST(MsgSavingTest, ObjectMessagesNeedTheSerializeHook) {
    // The hook is static and outlives this test, so it is cleared before the throwing case and
    // again at the end.
    ClientSocket::Serialize = nullptr;
    MsgSaving record;
    EXPECT_THROW(record.SetMsgSaving(5, Engine::FieldValue(std::string("x")), 2), std::logic_error);
    ClientSocket::Serialize = [](std::uint16_t id, Engine::FieldValue msg) {
        const std::string* text = msg.As<std::string>();
        Bytes body(text->begin(), text->end());
        // Appending the id shows in the frame that the hook was given the right protoId: the body
        // becomes h, i, 5, three bytes, and the length 9.
        body.push_back(static_cast<std::uint8_t>(id));
        return body;
    };
    // The same record is used after the failed call, so a throw must leave it fit for another
    // message.
    record.SetMsgSaving(5, Engine::FieldValue(std::string("hi")), 3);
    EXPECT_EQ(record.msgLen, 9);
    EXPECT_EQ(record.GetMsg(), (Bytes{0, 0, 0, 9, 0, 0, 0, 3, 0, 5, 'h', 'i', 5}));
    EXPECT_FALSE(record.memoryStream_0);
    ClientSocket::Serialize = nullptr;
}

TEST(ProtoMsgTest, ReadsTheDocumentedFrameBack) {
    const Bytes frame = {0, 0, 0, 2, 0x03, 0xE9, 0xAA, 0xBB, 0xCC};
    ProtoMsg record;
    // The frame starts at the msgId, without the length field; the 9 is passed separately and
    // leaves 9 - 6 = 3 body bytes.
    record.SetProtoMsg(frame, 9);
    EXPECT_EQ(record.msgId, 2);
    EXPECT_EQ(record.ProtoId, 1001);
    EXPECT_EQ(record.size, 3);
    EXPECT_EQ(record.Bytes, (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(record.ToString(), "[Rec:protoId=1001,msgId=2,msgLen=9]");
}

TEST(ProtoMsgTest, LengthSixIsAnEmptyBodyAndShorterFails) {
    // Exactly a header and nothing more. The msgId is signed, so four FF bytes read as -1.
    const Bytes frame = {0xFF, 0xFF, 0xFF, 0xFF, 0, 9};
    ProtoMsg record;
    record.SetProtoMsg(frame, 6);
    EXPECT_EQ(record.size, 0);
    EXPECT_TRUE(record.Bytes.empty());
    EXPECT_EQ(record.msgId, -1);
    // Below six there is no room for both ids, and a negative length must not turn into a huge
    // unsigned size.
    for (int length : {0, 1, 5, -1}) EXPECT_THROW(record.SetProtoMsg(frame, length), std::length_error) << length;
    EXPECT_THROW(record.SetProtoMsg(frame, 7), std::length_error) << "more bytes named than given";
}

TEST(ProtoMsgTest, TheBodyArrayIsReusedAtEqualLength) {
    ProtoMsg record;
    record.SetProtoMsg(Bytes{0, 0, 0, 1, 0, 1, 'a', 'b'}, 8);
    // Both bodies are 8 - 6 = 2 bytes, so the second is written into the same storage. Code that
    // keeps a pointer into Bytes will therefore see the next message's contents.
    const std::uint8_t* first = record.Bytes.data();
    record.SetProtoMsg(Bytes{0, 0, 0, 2, 0, 1, 'c', 'd'}, 8);
    EXPECT_EQ(record.Bytes.data(), first);
    EXPECT_EQ(record.Bytes, (Bytes{'c', 'd'}));
    // A different length must resize the array: no byte of the previous body may remain after the
    // e.
    record.SetProtoMsg(Bytes{0, 0, 0, 3, 0, 1, 'e'}, 7);
    EXPECT_EQ(record.Bytes, (Bytes{'e'}));
}

// A stream of frames, including lengths 6 and 0..5, fed in pieces.
struct Assembled {
    std::vector<std::pair<std::int32_t, Bytes>> frames;  // packSize, bytes
    std::string error;
    bool ok = true;
};

// Cuts are absolute offsets in rising order, and the stream's end is added as the last one. A cut
// equal to the previous end feeds an empty piece, which the assembler must accept. Feeding stops
// at the first refusal, so out.error keeps its text.
Assembled Feed(FrameAssembler& assembler, const Bytes& stream, const std::vector<std::size_t>& cuts) {
    Assembled out;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (std::size_t end : ends) {
        if (end < from) continue;
        out.ok = assembler.Feed(std::span(stream).subspan(from, end - from),
                                [&](std::span<const std::uint8_t> frame, std::int32_t packSize) {
                                    // The frame arrives as a view the callback does not own, so
                                    // its bytes are copied for checking after the feed.
                                    out.frames.emplace_back(packSize, Bytes(frame.begin(), frame.end()));
                                },
                                out.error);
        from = end;
        if (!out.ok) break;
    }
    return out;
}

// The parts take 13, 10, 4, 7 and 310 bytes, 344 in all. The lengths 0 and 3 are too short for a
// header and are there to show that the assembler passes them on.
Bytes Stream() {
    Bytes stream;
    for (const Bytes& part : {EncodeFrame(1001, 2, "abc"), EncodeFrame(9, 5, ""), LengthField(0), LengthField(3),
                              Bytes{1, 2, 3}, EncodeFrame(65535, -7, std::string(300, 'z'))})
        stream.insert(stream.end(), part.begin(), part.end());
    return stream;
}

// A failed ASSERT leaves only this helper, so callers that loop set a trace to name the cut. Short
// frames are still delivered, the zero-length one with an empty body; refusing them is the job of
// SetProtoMsg. The last size is 4 + 2 + 300 = 306.
void ExpectStream(const Assembled& result) {
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.frames.size(), 5u);
    EXPECT_EQ(result.frames[0].first, 9);
    EXPECT_EQ(result.frames[0].second, (Bytes{0, 0, 0, 2, 0x03, 0xE9, 'a', 'b', 'c'}));
    EXPECT_EQ(result.frames[1].first, 6);
    EXPECT_EQ(result.frames[2].first, 0);
    EXPECT_TRUE(result.frames[2].second.empty());
    EXPECT_EQ(result.frames[3].first, 3);
    EXPECT_EQ(result.frames[3].second, (Bytes{1, 2, 3}));
    EXPECT_EQ(result.frames[4].first, 306);
    EXPECT_EQ(result.frames[4].second.back(), 'z');
}

TEST(FrameAssemblerTest, EveryTwoPieceSplitGivesTheSameFrames) {
    const Bytes stream = Stream();
    // Both ends are included, so the first or the last piece may be empty. Each cut needs a new
    // assembler, because it carries its position from one feed to the next.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameAssembler assembler(1 << 20);
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ExpectStream(Feed(assembler, stream, {cut}));
    }
}

TEST(FrameAssemblerTest, ByteByByteAndThreePieceSplitsGiveTheSameFrames) {
    const Bytes stream = Stream();
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < stream.size(); ++i) every.push_back(i);
    FrameAssembler single(1 << 20);
    ExpectStream(Feed(single, stream, every));
    // The first four parts end at byte 34, so these cuts fall in and between their length fields,
    // headers and bodies, and in the start of the large frame. With b equal to a the middle piece
    // is empty.
    for (std::size_t a = 0; a < 40; ++a)
        for (std::size_t b = a; b < 60; b += 3) {
            FrameAssembler assembler(1 << 20);
            SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
            ExpectStream(Feed(assembler, stream, {a, b}));
        }
}

TEST(FrameAssemblerTest, RefusesLengthsAboveTheBoundOrNegative) {
    struct Case {
        std::uint32_t length;
        const char* error;
    };
    for (const Case& c : {Case{1001, "frame length 1001 is outside 0..1000"},
                          Case{0x80000000u, "frame length -2147483648 is outside 0..1000"},
                          Case{0xFFFFFFFFu, "frame length -1 is outside 0..1000"}}) {
        FrameAssembler assembler(1000);
        Bytes stream = EncodeFrame(1, 2, "ok");
        const Bytes bad = LengthField(c.length);
        stream.insert(stream.end(), bad.begin(), bad.end());
        // Zeros would read as further zero-length frames if the assembler went on after the
        // refused length; the count of one frame rules that out.
        stream.insert(stream.end(), 100, 0);
        const Assembled result = Feed(assembler, stream, {3});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.frames.size(), 1u) << "the good frame before it still arrives";
        EXPECT_EQ(assembler.BufferSize(), 128u) << "nothing was allocated for the refused length";
        // A refusal is final for this assembler: even a valid frame fails afterwards and must not
        // reach the callback.
        std::string again;
        EXPECT_FALSE(assembler.Feed(EncodeFrame(1, 2, "x"), [](auto, auto) { ADD_FAILURE(); }, again));
    }
    // The bound itself is allowed: 994 body bytes and the six header bytes make exactly 1000.
    FrameAssembler exact(1000);
    const Assembled atBound = Feed(exact, EncodeFrame(1, 2, std::string(994, 'b')), {});
    EXPECT_TRUE(atBound.ok);
    EXPECT_EQ(atBound.frames.size(), 1u);
}

TEST(FrameAssemblerTest, TheBufferGrowsToTheLargestFrameAndStays) {
    FrameAssembler assembler(1 << 20);
    Bytes stream = EncodeFrame(1, 2, std::string(5000, 'q'));
    const Bytes small = EncodeFrame(1, 3, "s");
    stream.insert(stream.end(), small.begin(), small.end());
    const Assembled result = Feed(assembler, stream, {});
    ASSERT_EQ(result.frames.size(), 2u);
    // The length field is not kept in the buffer: 5000 + 6 = 5006. The seven-byte frame that
    // follows does not shrink it.
    EXPECT_EQ(assembler.BufferSize(), 5006u);
    // Between frames, with no length read yet, the pack size is -1.
    EXPECT_EQ(assembler.PackSize(), -1);
}

}  // namespace
}  // namespace Vela::Testing
