#include <gmock/gmock.h>
#include <zlib.h>

#include <random>
#include <string>

#include "engine/core/Log.h"
#include "update/CompressUtil.h"

namespace Vela::Common::zip {
namespace {

using ::testing::HasSubstr;

ByteArray Bytes(std::string_view text) {
    ByteView view = AsBytes(text);
    return {view.begin(), view.end()};
}

ByteArray Noise(size_t size) {
    std::mt19937 random(7);
    ByteArray bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A stream made by zlib itself (not by the library the client compresses with), so the inflating
// side is shown to read the published format and not only its own output.
ByteArray ZlibDeflate(const ByteArray& input, bool gzip) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                 Z_DEFAULT_STRATEGY);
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

struct Codec {
    const char* name;
    ByteArray (*compress)(ByteView);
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
            ASSERT_GE(packed.size(), 2u) << codec.name;
            if (codec.gzip) {
                EXPECT_EQ(packed[0], 0x1F);
                EXPECT_EQ(packed[1], 0x8B);
            } else {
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

TEST(CompressStreamsTest, BadStreamsGiveAnEmptyResultAndANamedError) {
    const ByteArray text = Bytes(std::string(20'000, 'q') + "tail");
    const ByteArray gzip = CompressUtil::CompressInGzip(text);
    const ByteArray zlib = CompressUtil::CompressInZlib(text);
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
        ASSERT_LT(bomb.size(), 64u << 10);
        Engine::LogCapture log;
        EXPECT_TRUE(codec.decompress(bomb, 1 << 20).empty()) << codec.name;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    ::testing::ElementsAre(HasSubstr("more than the 1048576 bytes allowed")));
        EXPECT_EQ(codec.decompress(bomb, zeros.size()).size(), zeros.size()) << "exactly the cap is allowed";
        EXPECT_TRUE(codec.decompress(bomb, zeros.size() - 1).empty());
    }
}

}  // namespace
}  // namespace Vela::Common::zip
