/*
 * Converts between Bitmap and PNG bytes through a libspng context, which a unique_ptr frees on
 * each way out. Decoding goes from cheap to costly: it reads the header, checks the dimensions,
 * checks that the input is long enough for them, and then allocates the Bitmap that libspng
 * decodes straight into. libspng calls return a non-zero code on error, which SpngFailure turns
 * into text.
 */
#include "engine/render/PngCodec.h"

#include <fmt/format.h>
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/io/FileIO.h"

namespace Vela::Engine {
namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

Failure SpngFailure(std::string_view what, int error) {
    return Failure{fmt::format("{}: {}", what, spng_strerror(error))};
}

// Ancillary chunks (text, profiles) are not used; this bounds what libspng keeps of them.
constexpr std::size_t kMaxChunkBytes = 8u << 20;

// The most a deflate stream can expand: a 258-byte match per (at best) two bits, rounded up.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace

Result<std::string> EncodePng(const Bitmap& image) {
    // PNG does not allow a zero width or height, so there is no valid file to produce.
    if (image.Empty())
        return Failure{
            fmt::format("cannot encode an empty {}x{} image as PNG", image.Width(), image.Height())};
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return Failure{"PNG encoding: out of memory"};
    // Must be set before encoding: it makes libspng collect the output in memory, where
    // spng_get_png_buffer picks it up below.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);

    // Fields left at zero select PNG's standard compression and filter methods and no interlacing.
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.Width());
    header.height = static_cast<std::uint32_t>(image.Height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int error = spng_set_ihdr(context.get(), &header)) return SpngFailure("PNG encoding", error);

    const auto bytes = image.Bytes();
    // SPNG_FMT_PNG says the pixels are already in the header's format, which holds because a
    // Bitmap stores 8-bit RGBA rows without padding. Finalizing writes the closing chunk.
    if (int error =
            spng_encode_image(context.get(), bytes.data(), bytes.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return SpngFailure("PNG encoding", error);

    std::size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(context.get(), &size, &error);
    if (!buffer) return SpngFailure("PNG encoding", error);
    // The buffer now belongs to the caller and was allocated with malloc.
    std::unique_ptr<void, decltype(&std::free)> owned(buffer, &std::free);
    // The string copies the bytes before `owned` frees the buffer.
    return std::string(static_cast<const char*>(buffer), size);
}

Result<Bitmap> DecodePng(std::string_view bytes, int maxDimension) {
    // A negative limit becomes 0, which refuses every image and keeps the unsigned casts below
    // from turning it into a huge bound.
    maxDimension = std::clamp(maxDimension, 0, kMaxBitmapDimension);
    Context context(spng_ctx_new(0));
    if (!context) return Failure{"PNG decoding: out of memory"};
    spng_set_chunk_limits(context.get(), kMaxChunkBytes, kMaxChunkBytes);
    // The context reads from the caller's bytes in place, so they must stay valid until decoding
    // ends.
    if (int error = spng_set_png_buffer(context.get(), bytes.data(), bytes.size()))
        return SpngFailure("PNG decoding", error);

    spng_ihdr header{};
    if (int error = spng_get_ihdr(context.get(), &header)) return SpngFailure("PNG header", error);
    if (header.width > static_cast<std::uint32_t>(maxDimension) ||
        header.height > static_cast<std::uint32_t>(maxDimension))
        return Failure{fmt::format("PNG image {}x{} is larger than allowed ({} per side)", header.width,
                                   header.height, maxDimension)};

    // Deflate packs at most 1032 bytes into one, so data shorter than that share of the filtered rows
    // is cut off: refuse it before allocating the pixels its header asks for.
    const int channels = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                         : header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                         : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                                : 1;
    // Bits are rounded up to whole bytes, plus one filter byte per row. Ten pixels of 1-bit grey
    // take (10 + 7) / 8 + 1 = 3 bytes.
    const std::uint64_t rowBytes = (std::uint64_t{header.width} * channels * header.bit_depth + 7) / 8 + 1;
    // For example, 100 bytes can expand to at most 103200, while a 1000x1000 RGBA image at 8 bits
    // needs 4001 * 1000 = 4001000, so it is refused.
    if (std::uint64_t{bytes.size()} * kMaxDeflateRatio < rowBytes * header.height)
        return Failure{fmt::format("PNG data of {} bytes is too short for a {}x{} image", bytes.size(),
                                   header.width, header.height)};

    auto image = Bitmap::Create(static_cast<int>(header.width), static_cast<int>(header.height));
    if (!image) return Failure{"PNG decoding: " + image.Error()};
    std::size_t expected = 0;
    if (int error = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &expected))
        return SpngFailure("PNG decoding", error);
    auto out = image->Bytes();
    // libspng's own figure for the RGBA8 output must match the buffer exactly before it is allowed
    // to write there.
    if (expected != out.size())
        return Failure{
            fmt::format("PNG decoding: {} bytes of pixels expected, {} allocated", expected, out.size())};
    // SPNG_DECODE_TRNS applies the transparency chunk. On an error the partly written image is
    // dropped and the failure returned instead.
    if (int error =
            spng_decode_image(context.get(), out.data(), out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return SpngFailure("PNG decoding", error);
    return image;
}

Status WritePng(const std::filesystem::path& path, const Bitmap& image) {
    // The whole file is encoded in memory first, so an encoding failure returns before `path` is
    // touched.
    auto bytes = EncodePng(image);
    if (!bytes) return Failure{bytes.Error()};
    return WriteFileAtomic(path, *bytes);
}

}  // namespace Vela::Engine
