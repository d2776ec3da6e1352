// PNG files through real libspng: round trips, other colour types, and outside data that must fail.

#include "engine/render/PngCodec.h"

#include <gmock/gmock.h>
#include <spng.h>

#include <array>
#include <cstring>

#include "BitmapPrinter.h"
#include "TempFolder.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::HasSubstr;

// Every pixel different, alpha included (a transparent pixel keeps its colour in straight alpha).
Bitmap Gradient(int width, int height) {
    // The casts keep only the low 8 bits, so wide images wrap: x 29 gives red 261 - 256 = 5. Alpha
    // is x * y, so the first row and column are fully transparent while their colours vary.
    Bitmap image = *Bitmap::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y,
                      {std::uint8_t(x * 9), std::uint8_t(y * 13), std::uint8_t(x + y), std::uint8_t(x * y)});
    return image;
}

// Computes the CRC-32 that PNG chunks end with, bit by bit, so that a hand-built chunk has a valid
// checksum and the decoder's refusal has to come from something else.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    // Reading each byte as unsigned keeps values such as 0x89 from being sign-extended into the
    // upper bits of crc.
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first: 13 becomes 00 00 00 0d.
void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xff));
}

// A PNG signature and a valid IHDR chunk claiming `width` × `height` RGBA8, and nothing else.
std::string HeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    AppendBigEndian(chunk, width);
    AppendBigEndian(chunk, height);
    // The length is given because the zero bytes would otherwise end the string early. The bytes
    // are bit depth 8, colour type 6 for RGBA, then the compression, filter and interlace methods.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // The length field counts the data alone, 4 + 4 + 5 = 13 bytes, while the checksum below also
    // covers the four letters of the type.
    AppendBigEndian(png, 13);
    png += chunk;
    AppendBigEndian(png, Crc32(chunk));
    return png;
}

TEST(PngTest, EncodeThenDecodeGivesTheSameImage) {
    for (auto [width, height] : {std::pair{1, 1}, {29, 17}, {300, 2}}) {
        const Bitmap image = Gradient(width, height);
        auto png = EncodePng(image);
        ASSERT_TRUE(png) << png.Error();
        auto decoded = DecodePng(*png);
        ASSERT_TRUE(decoded) << decoded.Error();
        EXPECT_EQ(*decoded, image) << width << "x" << height;
    }
}

TEST(PngTest, GreyscaleIsDecodedToRgba) {
    // A 2×1 8-bit grey image written by libspng itself.
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = 2;
    header.height = 1;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    spng_set_ihdr(context, &header);
    const std::array<std::uint8_t, 2> grey{10, 200};
    ASSERT_EQ(spng_encode_image(context, grey.data(), grey.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(context, &size, &error);
    // The caller owns the buffer libspng returns, so its bytes are copied into the string before
    // it is freed.
    std::string png(static_cast<const char*>(buffer), size);
    std::free(buffer);
    spng_ctx_free(context);

    auto decoded = DecodePng(png);
    ASSERT_TRUE(decoded) << decoded.Error();
    ASSERT_EQ(decoded->Width(), 2);
    EXPECT_EQ(decoded->At(0, 0), (Rgba8{10, 10, 10, 255}));
    EXPECT_EQ(decoded->At(1, 0), (Rgba8{200, 200, 200, 255}));
}

TEST(PngTest, BadDataIsAFailure) {
    const std::string good = *EncodePng(Gradient(40, 40));
    std::string corrupt = good;
    corrupt[good.size() / 2] ^= 0x5a;  // inside the pixel data: its checksum no longer matches
    std::string wrongSignature = good;
    wrongSignature[1] = 'Q';
    // Twenty bytes end in the middle of IHDR, just after its width. Each case must fail with a
    // message and not return a partly decoded image.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"truncated header", good.substr(0, 20)},
        {"truncated pixels", good.substr(0, good.size() / 2)},
        {"corrupt", corrupt},
        {"wrong signature", wrongSignature},
        {"header only", HeaderOnly(4, 4)},
    };
    for (const auto& c : cases) {
        auto decoded = DecodePng(c.bytes);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_FALSE(decoded.Error().empty()) << c.name;
    }
}

TEST(PngTest, OversizedHeaderIsRefusedBeforeDecoding) {
    for (auto [width, height] : {std::pair{100000u, 100000u}, {16385u, 1u}, {1u, 16385u}}) {
        auto decoded = DecodePng(HeaderOnly(width, height));
        ASSERT_FALSE(decoded);
        EXPECT_THAT(decoded.Error(), HasSubstr("larger than allowed")) << width << "x" << height;
    }
    // Within the bound, but far too short for the pixels the header claims.
    auto tooShort = DecodePng(HeaderOnly(16000, 16000));
    // The header promises 16000 * 16000 * 4 = 1,024,000,000 bytes of pixels in a file of 33 bytes,
    // so the data's size has to be judged against the claim.
    ASSERT_FALSE(tooShort);
    EXPECT_THAT(tooShort.Error(), HasSubstr("too short"));
    // A caller may lower the bound, e.g. for textures.
    auto small = DecodePng(*EncodePng(Gradient(65, 2)), 64);
    ASSERT_FALSE(small);
    EXPECT_THAT(small.Error(), HasSubstr("larger than allowed"));
}

TEST(PngTest, ImageSizesAreBounded) {
    for (auto [width, height] : {std::pair{-1, 1}, {1, -1}, {16385, 1}, {1, 16385}})
        EXPECT_FALSE(Bitmap::Create(width, height)) << width << "x" << height;
    // An empty bitmap is a valid object, but PNG allows no zero width or height, so encoding it
    // has to fail.
    auto empty = Bitmap::Create(0, 0);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(EncodePng(*empty));
}

TEST(PngTest, WritePngWritesADecodableFile) {
    Vela::Testing::TempFolder folder;
    const Bitmap image = Gradient(8, 5);
    const auto path = folder.Path() / "shots" / "screen.png";
    // Nothing has made the shots folder yet, so writing has to create it.
    ASSERT_TRUE(WritePng(path, image));
    auto bytes = ReadFile(path);
    ASSERT_TRUE(bytes) << bytes.Error();
    EXPECT_EQ(*DecodePng(*bytes), image);
    // A folder in the way is a failure, and the folder stays.
    EXPECT_FALSE(WritePng(folder.Path() / "shots", image));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "shots"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
