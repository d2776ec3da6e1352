// The server's frame assembler: frames in any split, and lengths it must refuse before keeping
// anything for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameSocket.h"
#include "devserver/Frame.h"

namespace Vela::Testing {
namespace {

using DevServer::Frame;
using DevServer::FrameReader;

// The body is a copy of what the handler saw, so the result outlives the call. The defaulted
// comparison lets a test match whole vectors, order and count included.
struct Seen {
    std::int32_t msgId;
    std::uint16_t protoId;
    std::string body;
    bool operator==(const Seen&) const = default;
};

// The handler returns true to ask for more. `substr` cuts the last piece short, so the stream need
// not divide evenly: 344 bytes in pieces of 64 make five full calls and one of 24. A piece of 0
// would never advance the loop.
std::vector<Seen> FeedInPieces(FrameReader& reader, const std::string& stream, std::size_t piece) {
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const bool ok = reader.Feed(std::string_view(stream).substr(at, piece), [&](const Frame& frame) {
            seen.push_back({frame.msgId, frame.protoId, std::string(frame.body)});
            return true;
        });
        EXPECT_TRUE(ok) << reader.Error();
    }
    return seen;
}

TEST(FrameReaderTest, AssemblesFramesInEverySplit) {
    // The bodies cover empty, an embedded zero (the explicit length 3 keeps the bytes after it)
    // and one longer than several pieces. The ids cover a negative msgId and the largest protoId.
    const std::vector<Seen> sent = {
        {2, 7, ""}, {3, 110, std::string("a\0b", 3)}, {-5, 65535, std::string(300, 'z')}, {1001, 0, "x"}};
    std::string stream;
    for (const Seen& frame : sent) stream += FrameBytes(frame.msgId, frame.protoId, frame.body);
    // A frame's head is 10 bytes: 4 of length, 4 of msgId, 2 of protoId. Pieces of 1 and 3 cut
    // inside the length, 9 to 11 fall just around the head, and the last size hands over
    // everything at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(9), std::size_t(10),
                              std::size_t(11), std::size_t(64), stream.size()}) {
        FrameReader reader;
        EXPECT_EQ(FeedInPieces(reader, stream, piece), sent) << "pieces of " << piece;
        EXPECT_FALSE(reader.Partial());
        EXPECT_EQ(reader.HeldBytes(), 0u);
    }
}

TEST(FrameReaderTest, RefusesLengthsOutsideTheBounds) {
    struct Case {
        std::uint32_t length;
        const char* error;
    };
    // The messages show the length as a signed number, so 0x80000000 reads as -2147483648. The
    // length counts the 6 bytes of msgId and protoId but not its own 4.
    const Case cases[] = {
        {0x80000000u, "frame length -2147483648 is negative"},
        {0xFFFFFFFFu, "frame length -1 is negative"},
        {0, "frame length 0 is below the header's 6 bytes"},
        {5, "frame length 5 is below the header's 6 bytes"},
        {1025, "frame length 1025 is above the bound of 1024 bytes"},
        {0x7FFFFFFFu, "frame length 2147483647 is above the bound of 1024 bytes"},
    };
    for (const Case& c : cases) {
        FrameReader reader(1024);
        int frames = 0;
        // A good frame first: it is delivered; the bad length after it stops the stream.
        const std::string stream = FrameBytes(2, 7, "ok") + Uint32Bytes(c.length, 0);
        // False reports the bad length even though the good frame before it reached the handler in
        // the same call.
        EXPECT_FALSE(reader.Feed(stream, [&](const Frame&) { return ++frames, true; })) << c.length;
        EXPECT_EQ(frames, 1);
        EXPECT_EQ(reader.Error(), c.error);
        // Nothing was kept for the announced length, and nothing more is taken.
        EXPECT_LE(reader.HeldBytes(), stream.size());
        // The error is final: a well-formed frame fed afterwards is refused too, and the handler
        // is not called again.
        EXPECT_FALSE(reader.Feed(FrameBytes(3, 7, ""), [&](const Frame&) { return ++frames, true; }));
        EXPECT_EQ(frames, 1);
    }
}

TEST(FrameReaderTest, TakesTheBoundItselfAndHoldsOnlyWhatArrived) {
    FrameReader reader(1024);
    // 6 header bytes and 1018 of body make the length exactly 1024, the largest allowed. With the
    // length field the frame is 1028 bytes, so the second feed brings the missing 528.
    const std::string frame = FrameBytes(2, 9, std::string(1024 - 6, 'b'));
    int frames = 0;
    // Half a maximal frame: held as it is, no more.
    EXPECT_TRUE(
        reader.Feed(std::string_view(frame).substr(0, 500), [&](const Frame&) { return ++frames, true; }));
    EXPECT_TRUE(reader.Partial());
    EXPECT_EQ(reader.HeldBytes(), 500u);
    EXPECT_TRUE(reader.Feed(std::string_view(frame).substr(500), [&](const Frame& f) {
        EXPECT_EQ(f.body.size(), 1018u);
        return ++frames, true;
    }));
    EXPECT_EQ(frames, 1);
}

TEST(FrameReaderTest, StopsWhenTheHandlerSaysSoAndKeepsTheRest) {
    FrameReader reader;
    std::vector<std::int32_t> ids;
    const std::string stream = FrameBytes(2, 1, "") + FrameBytes(3, 1, "") + FrameBytes(4, 1, "");
    // Returning false after frame 3 pauses delivery and is no error, so `Feed` still returns true.
    EXPECT_TRUE(reader.Feed(stream, [&](const Frame& frame) {
        ids.push_back(frame.msgId);
        return frame.msgId != 3;
    }));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(reader.Partial());
    // Feeding nothing is enough to go on: frame 4 comes from the bytes already held.
    EXPECT_TRUE(reader.Feed("", [&](const Frame& frame) { return ids.push_back(frame.msgId), true; }));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 3, 4}));
}

}  // namespace
}  // namespace Vela::Testing
