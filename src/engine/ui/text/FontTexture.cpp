#include "engine/ui/text/FontTexture.h"

#include <algorithm>

namespace Vela::Engine {

namespace {
// Between glyphs, so that bilinear sampling at a glyph's edge reads no neighbour.
constexpr int kGap = 1;
}  // namespace

void FontTexture::Clear() {
    m_pixels.Fill(Rgba8{255, 255, 255, 0});
    m_placed.clear();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    ++m_generation;
}

std::optional<Rect> FontTexture::Place(const GlyphKey& key, const GlyphBitmap& bitmap) {
    if (auto found = m_placed.find(key); found != m_placed.end()) return found->second;
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || w + kGap > kSize || h + kGap > kSize) return std::nullopt;
    if (m_pixels.Empty()) {
        auto made = Bitmap::Create(kSize, kSize, Rgba8{255, 255, 255, 0});
        if (!made) return std::nullopt;
        m_pixels = std::move(*made);
    }
    // Shelves: glyphs left to right, a new shelf under the tallest glyph of the last one.
    if (m_shelfX + w + kGap > kSize) {
        m_shelfY += m_shelfHeight;
        m_shelfX = m_shelfHeight = 0;
    }
    if (m_shelfY + h + kGap > kSize) Clear();
    const int x = m_shelfX, y = m_shelfY;
    for (int row = 0; row < h; ++row) {
        std::uint8_t* out = m_pixels.Row(y + row) + x * 4;
        const std::uint8_t* in = bitmap.coverage.data() + std::size_t(row) * std::size_t(w);
        for (int col = 0; col < w; ++col) out[col * 4 + 3] = in[col];
    }
    m_shelfX += w + kGap;
    m_shelfHeight = std::max(m_shelfHeight, h + kGap);
    const Rect placed{float(x), float(y), float(w), float(h)};
    m_placed.emplace(key, placed);
    return placed;
}

}  // namespace Vela::Engine
