/*
 * Makes RGBA8 images and converts pixel coordinates to byte positions. Create passes the size
 * through CheckBitmapSize before it allocates; the private constructor records only the
 * dimensions, so the byte vector must be resized before any pixel is touched. At and Set go
 * through Offset, which throws outside the image, while Fill walks the bytes directly.
 */
#include "engine/render/Bitmap.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

namespace Vela::Engine {

// `bytesPerPixel` must be positive, because it is used as a divisor below.
Status CheckBitmapSize(long long width, long long height, int bytesPerPixel) {
    if (width < 0 || height < 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension)
        return Failure{fmt::format("image size {}x{} is out of bounds (each side 0..{})", width, height,
                                   kMaxBitmapDimension)};
    // With the bound above this cannot overflow on a 64-bit size_t; the check keeps it so elsewhere.
    const auto limit = std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(bytesPerPixel);
    // Dividing the limit, rather than multiplying the sides, keeps the test itself from wrapping
    // around. A zero height is skipped because it would divide by zero.
    if (height != 0 && static_cast<std::size_t>(width) > limit / static_cast<std::size_t>(height))
        return Failure{fmt::format("image size {}x{} needs more bytes than can be addressed", width, height)};
    return {};
}

Result<Bitmap> Bitmap::Create(int width, int height, Rgba8 fill) {
    if (auto size = CheckBitmapSize(width, height, kBytesPerPixel); !size) return Failure{size.Error()};
    Bitmap image(width, height);
    image.m_bytes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel);
    image.Fill(fill);
    return image;
}

std::size_t Bitmap::Offset(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range(
            fmt::format("pixel ({}, {}) is outside the {}x{} image", x, y, m_width, m_height));
    // In an image 10 pixels wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) *
           kBytesPerPixel;
}

Rgba8 Bitmap::At(int x, int y) const {
    const std::uint8_t* p = m_bytes.data() + Offset(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::Set(int x, int y, Rgba8 pixel) {
    std::uint8_t* p = m_bytes.data() + Offset(x, y);
    p[0] = pixel.r;
    p[1] = pixel.g;
    p[2] = pixel.b;
    p[3] = pixel.a;
}

void Bitmap::Fill(Rgba8 pixel) {
    for (std::size_t i = 0; i < m_bytes.size(); i += kBytesPerPixel) {
        m_bytes[i] = pixel.r;
        m_bytes[i + 1] = pixel.g;
        m_bytes[i + 2] = pixel.b;
        m_bytes[i + 3] = pixel.a;
    }
}

}  // namespace Vela::Engine
