#pragma once
// An RGBA8 image: width × height pixels, row-major, top row first, four bytes per pixel in the order
// red, green, blue, alpha. Alpha is straight (colours are not multiplied by it).
//
// Sizes are bounded: each side at most kMaxBitmapDimension, and a byte count that fits in memory
// arithmetic. A zero width or height makes an empty image; negative or larger sizes are refused
// with a failure, so a size read from outside input never decides an unbounded allocation.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::Engine {

// The largest width or height of an image, a coverage map or a decoded PNG.
inline constexpr int kMaxBitmapDimension = 16384;

// Succeeds when a `width` × `height` buffer of `bytesPerPixel` bytes per pixel may be made.
Status CheckBitmapSize(long long width, long long height, int bytesPerPixel);

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

class Bitmap {
public:
    static constexpr int kBytesPerPixel = 4;

    // An empty image (0 × 0).
    Bitmap() = default;

    // A `width` × `height` image filled with `fill`; fails for sizes out of bounds.
    static Result<Bitmap> Create(int width, int height, Rgba8 fill = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0; }

    // Pixel access; coordinates outside the image are a programming error and throw.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 pixel);
    void Fill(Rgba8 pixel);

    // The pixels as bytes, row after row (Width() * 4 bytes per row, no padding).
    std::span<std::uint8_t> Bytes() { return m_bytes; }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    std::uint8_t* Row(int y) { return m_bytes.data() + Offset(0, y); }
    const std::uint8_t* Row(int y) const { return m_bytes.data() + Offset(0, y); }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    Bitmap(int width, int height) : m_width(width), m_height(height) {}
    std::size_t Offset(int x, int y) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace Vela::Engine
