/*
 * Makes coverage maps, filled with one value or taken from a bitmap's alpha, and turns coordinates
 * into indices. A value takes one byte, so the index from Offset is also the position in memory.
 */
#include "engine/render/CoverageMap.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Vela::Engine {

Result<CoverageMap> CoverageMap::Create(int width, int height, std::uint8_t value) {
    if (auto size = CheckBitmapSize(width, height, 1); !size) return Failure{size.Error()};
    CoverageMap map;
    map.m_width = width;
    map.m_height = height;
    map.m_values.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return map;
}

// Needs no size check of its own: the map has one byte where the image already holds four.
CoverageMap CoverageMap::FromAlpha(const Bitmap& image) {
    CoverageMap map;
    map.m_width = image.Width();
    map.m_height = image.Height();
    const auto bytes = image.Bytes();
    map.m_values.resize(bytes.size() / Bitmap::kBytesPerPixel);
    for (std::size_t i = 0; i < map.m_values.size(); ++i)
        map.m_values[i] = bytes[i * Bitmap::kBytesPerPixel + 3];
    return map;
}

std::size_t CoverageMap::Offset(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range(
            fmt::format("value ({}, {}) is outside the {}x{} coverage map", x, y, m_width, m_height));
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
}

}  // namespace Vela::Engine
