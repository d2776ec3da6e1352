#pragma once
// An 8-bit coverage map: width × height values, row-major, top row first; 0 covers nothing, 255
// covers the whole pixel. A glyph's antialiased bitmap is one; so is the rasteriser's stencil mask.
// Sizes are bounded like an Bitmap's.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/Bitmap.h"

namespace Vela::Engine {

class CoverageMap {
public:
    CoverageMap() = default;

    // A `width` × `height` map holding `value` everywhere; fails for sizes out of bounds.
    static Result<CoverageMap> Create(int width, int height, std::uint8_t value = 0);

    // The alpha channel of `image`: draw a mask graphic into a scratch image, then take its alpha.
    static CoverageMap FromAlpha(const Bitmap& image);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Value access; coordinates outside the map are a programming error and throw.
    std::uint8_t At(int x, int y) const { return m_values[Offset(x, y)]; }
    void Set(int x, int y, std::uint8_t value) { m_values[Offset(x, y)] = value; }

    std::span<std::uint8_t> Values() { return m_values; }
    std::span<const std::uint8_t> Values() const { return m_values; }
    const std::uint8_t* Row(int y) const { return m_values.data() + Offset(0, y); }

    friend bool operator==(const CoverageMap&, const CoverageMap&) = default;

private:
    std::size_t Offset(int x, int y) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_values;
};

}  // namespace Vela::Engine
