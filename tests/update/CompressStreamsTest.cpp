/*
 * Checks the in-memory gzip and zlib calls of CompressUtil against zlib itself and the gzip
 * program, so agreement does not rest on the client's own code alone. Helpers make repeatable
 * input, encode it with zlib, count gzip members and run gzip on a stream. The tests then cover
 * round trips, streams of several members, damaged input and the output cap. Failures are judged
 * by two signs together: an empty result and the error captured in the log.
 */
#include <gmock/gmock.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>

#include "TempFolder.h"
#include "TestFiles.h"
#include "engine/core/Log.h"
#include "update/CompressUtil.h"
#include "update/GzipMembers.h"

namespace Vela::Common::zip {
namespace {

using ::testing::HasSubstr;

ByteArray Bytes(std::string_view text) {
    ByteView view = AsBytes(text);
    return {view.begin(), view.end()};
}

ByteArray Noise(size_t size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    ByteArray bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A stream made by zlib itself (not by the library the client compresses with), so the inflating
// side is shown to read the published format and not only its own output.
ByteArray ZlibDeflate(const ByteArray& input, bool gzip) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer; without it the
    // stream gets the zlib wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                 Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete the
    // stream. total_out then gives the real length, read before deflateEnd.
    ByteArray out(deflateBound(&stream, input.size()) + 32);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Resource-like bytes: numbered text lines with runs of noise between them, so every member of a
// stream holds other bytes.
ByteArray Mixed(size_t size) {
    std::mt19937 random(11);
    ByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::string line = "item=" + std::to_string(random() % 5000) + ";gold=" + std::to_string(random() % 90) + "\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
        // About one line in eight is followed by 300 noise bytes.
        if (random() % 8 == 0)
            for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    // The last line or noise run may overshoot the wanted size; this cuts it to the exact length
    // that the member counts depend on.
    bytes.resize(size);
    return bytes;
}

// The gzip members of a stream as zlib counts them; -1 when zlib cannot read it whole.
int MemberCount(const ByteArray& stream) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    // The output is thrown away, so one 64 KiB buffer is offered again on each round.
    std::vector<Bytef> sink(1 << 16);
    int members = 0;
    for (;;) {
        z.next_out = sink.data();
        z.avail_out = static_cast<uInt>(sink.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ++members;
            if (z.avail_in == 0) break;
            // Resets the decoder but keeps next_in and avail_in, so reading goes on at the first
            // byte of the next member.
            inflateReset(&z);
        } else if (status != Z_OK) {
            // A truncated stream ends up here as well: with no input left inflate cannot progress
            // and returns Z_BUF_ERROR, not Z_OK.
            members = -1;
            break;
        }
    }
    inflateEnd(&z);
    return members;
}

// What the gzip program makes of a stream.
ByteArray Gunzip(const ByteArray& stream) {
    Testing::TempFolder folder;
    Testing::Put(folder / "in.gz", AsText(stream));
    const std::string command = "gzip -d -c '" + (folder / "in.gz").string() + "' > '" + (folder / "out").string() + "'";
    // The marker text keeps a failed run apart from a correct empty output, which is what the
    // empty input expects.
    if (std::system(command.c_str()) != 0) return Bytes("<gzip -d failed>");
    return Bytes(Testing::Get(folder / "out"));
}

struct Codec {
    const char* name;
    ByteArray (*compress)(ByteView);
    // Default arguments do not carry over to a function pointer, so the cap has to be passed on
    // each call through the table. The pointer's type also picks the in-memory overload of
    // DecompressFromZlib over the one that takes paths.
    ByteArray (*decompress)(ByteView, std::uint64_t);
    bool gzip;
};
const Codec kCodecs[] = {
    {"gzip", &CompressUtil::CompressInGzip, &CompressUtil::DecompressFromGzip, true},
    {"zlib", &CompressUtil::CompressInZlib, &CompressUtil::DecompressFromZlib, false},
};

TEST(CompressStreamsTest, RoundTripsAndReadsStreamsOfOtherEncoders) {
    Engine::LogCapture log;
    const ByteArray inputs[] = {
        {},
        Bytes("a"),
        Bytes("大侠稍等，正在飞速解压中 — ver 1.0.3.27\n"),
        ByteArray(3 << 20, 'z'),  // far more than one 4096-byte buffer of output per input byte
        Noise(100'000),           // does not compress
    };
    for (const Codec& codec : kCodecs) {
        for (const ByteArray& input : inputs) {
            const ByteArray packed = codec.compress(input);
            // Has to stop the test when it fails, since the first two bytes are read next.
            ASSERT_GE(packed.size(), 2u) << codec.name;
            if (codec.gzip) {
                EXPECT_EQ(packed[0], 0x1F);
                EXPECT_EQ(packed[1], 0x8B);
            } else {
                // The two header bytes, read as a big-endian number, must be a multiple of 31:
                // 0x78 0x9C is 30876 = 31 * 996.
                EXPECT_EQ((packed[0] << 8 | packed[1]) % 31, 0) << "zlib header check";
            }
            EXPECT_EQ(codec.decompress(packed, CompressUtil::kDefaultMaxInflatedBytes), input)
                << codec.name << " of " << input.size() << " bytes";
            EXPECT_EQ(
                codec.decompress(ZlibDeflate(input, codec.gzip), CompressUtil::kDefaultMaxInflatedBytes),
                input)
                << codec.name << " from zlib's encoder";
        }
    }
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST(CompressStreamsTest, GzipMembersWrittenOneAfterAnotherAreJoined) {
    ByteArray stream = CompressUtil::CompressInGzip(Bytes("first "));
    const ByteArray second = CompressUtil::CompressInGzip(Bytes("second"));
    stream.insert(stream.end(), second.begin(), second.end());
    EXPECT_EQ(CompressUtil::DecompressFromGzip(stream), Bytes("first second"));
}

TEST(CompressStreamsTest, GzipStreamsAreOneMemberPerMibThatGunzipAndWeReadBack) {
    Engine::LogCapture log;
    constexpr size_t kMember = kGzipMemberBytes;
    // The count is the size divided by the member size, rounded up, but at least one: a single
    // byte over gives 2, three and a half members give 4, and empty input still makes one member.
    const struct {
        ByteArray input;
        int members;
    } cases[] = {
        {{}, 1},
        {Bytes("a"), 1},
        {Mixed(kMember), 1},
        {Mixed(kMember + 1), 2},
        {Mixed(3 * kMember + kMember / 2), 4},
    };
    for (const auto& c : cases) {
        const ByteArray packed = CompressUtil::CompressInGzip(c.input);
        EXPECT_EQ(MemberCount(packed), c.members) << c.input.size() << " bytes";
        // The cap equals the input size, 0 for the empty input, so output that exactly reaches the
        // cap must be accepted.
        EXPECT_EQ(CompressUtil::DecompressFromGzip(packed, c.input.size()), c.input) << c.input.size() << " bytes";
        EXPECT_EQ(Gunzip(packed), c.input) << c.input.size() << " bytes";
    }
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST(CompressStreamsTest, GzipMembersOfAnySizeAreReadWhateverTheLastTrailerSays) {
    // A large member before a small one: the last trailer gives a buffer far too small at first.
    const ByteArray large = Mixed(3 << 20), tail = Bytes("tail");
    ByteArray stream = ZlibDeflate(large, true);
    const ByteArray second = ZlibDeflate(tail, true);
    stream.insert(stream.end(), second.begin(), second.end());
    ByteArray joined = large;
    joined.insert(joined.end(), tail.begin(), tail.end());
    EXPECT_EQ(CompressUtil::DecompressFromGzip(stream, joined.size()), joined);

    Engine::LogCapture log;
    // One byte below the joined size refuses the whole result; the first member, which would fit,
    // is not returned on its own.
    EXPECT_TRUE(CompressUtil::DecompressFromGzip(stream, joined.size() - 1).empty());
    ByteArray cutInSecond = stream;
    // Removes 3 of the 8 trailer bytes of the second member. The first member is intact, yet the
    // result must be empty.
    cutInSecond.resize(stream.size() - 3);
    EXPECT_TRUE(CompressUtil::DecompressFromGzip(cutInSecond, joined.size()).empty());
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ::testing::ElementsAre(HasSubstr("more than the " + std::to_string(joined.size() - 1)),
                                       HasSubstr("truncated")));
}

TEST(CompressStreamsTest, BadStreamsGiveAnEmptyResultAndANamedError) {
    const ByteArray text = Bytes(std::string(20'000, 'q') + "tail");
    const ByteArray gzip = CompressUtil::CompressInGzip(text);
    const ByteArray zlib = CompressUtil::CompressInZlib(text);
    // These helpers take the array by value, so the good streams stay unchanged for the cases that
    // follow.
    auto cut = [](ByteArray bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    auto flipped = [](ByteArray bytes) {
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 8; ++i) bytes[i] ^= 0xA5;
        return bytes;
    };
    // The trailer's size is what the fast path trusts for its buffer: one that lies is caught.
    auto sizeLies = [](ByteArray bytes) {
        // The last four bytes hold the size, lowest byte first. The text has 20,004 bytes
        // (0x4E24), so flipping the lowest bit makes the trailer claim 20,005.
        bytes[bytes.size() - 4] ^= 1;
        return bytes;
    };
    auto followedBy = [](ByteArray bytes, std::string_view tail) {
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* what;
        ByteArray input;
        bool gzip;
        const char* reason;
    };
    // Cutting 6 bytes off the gzip stream leaves its data whole but only 2 of the 8 trailer bytes.
    // Bytes after a gzip stream are read as another member and fail as corrupt, while after a zlib
    // stream they are counted and reported.
    const Case cases[] = {
        {"empty gzip", {}, true, "the input is empty"},
        {"empty zlib", {}, false, "the input is empty"},
        {"truncated gzip", cut(gzip, gzip.size() - 6), true, "truncated"},
        {"truncated zlib", cut(zlib, zlib.size() / 2), false, "truncated"},
        {"gzip header only", cut(gzip, 10), true, "truncated"},
        {"corrupt gzip", flipped(gzip), true, "corrupt"},
        {"corrupt zlib", flipped(zlib), false, "corrupt"},
        {"zlib given as gzip", zlib, true, "corrupt"},
        {"gzip given as zlib", gzip, false, "corrupt"},
        {"plain text as gzip", Bytes("not compressed at all"), true, "corrupt"},
        {"gzip and garbage", followedBy(gzip, "garbage!"), true, "corrupt"},
        {"gzip whose trailer gives another size", sizeLies(gzip), true, "incorrect length check"},
        {"zlib and more bytes", followedBy(zlib, "xyz"), false, "3 bytes follow the end of the stream"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        const ByteArray out =
            c.gzip ? CompressUtil::DecompressFromGzip(c.input) : CompressUtil::DecompressFromZlib(c.input);
        EXPECT_TRUE(out.empty()) << c.what;
        const auto errors = log.Messages(Engine::LogLevel::Error);
        // Each bad stream must log one error, not several, and errors[0] is read below.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_THAT(errors[0],
                    HasSubstr(c.gzip ? "CompressUtil.DecompressFromGzip: cannot inflate the gzip stream"
                                     : "CompressUtil.DecompressFromZlib: cannot inflate the zlib stream"))
            << c.what;
        EXPECT_THAT(errors[0], HasSubstr(c.reason)) << c.what;
    }
}

TEST(CompressStreamsTest, InflatingStopsAtTheCapOfTheCall) {
    const ByteArray zeros(8 << 20, 0);  // 8 MiB that pack into a few kilobytes
    for (const Codec& codec : kCodecs) {
        const ByteArray bomb = codec.compress(zeros);
        // Confirms that the packed stream is small, so the refusal below can only come from the
        // size of the output.
        ASSERT_LT(bomb.size(), 64u << 10);
        Engine::LogCapture log;
        EXPECT_TRUE(codec.decompress(bomb, 1 << 20).empty()) << codec.name;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    ::testing::ElementsAre(HasSubstr("more than the 1048576 bytes allowed")));
        EXPECT_EQ(codec.decompress(bomb, zeros.size()).size(), zeros.size()) << "exactly the cap is allowed";
        // Logs an error of its own, so it has to follow the check that expects a single one.
        EXPECT_TRUE(codec.decompress(bomb, zeros.size() - 1).empty());
    }
}

}  // namespace
}  // namespace Vela::Common::zip
