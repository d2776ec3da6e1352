#pragma once
// The font texture: the glyphs that text meshes draw, packed into one picture (white, the glyph's
// coverage as alpha) on first use, so a mesh's first texture coordinates can name them. When a
// glyph no longer fits, the texture is cleared and packing starts over; `Generation` counts the
// clearings, and meshes built before one must be built again. Main thread only.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "engine/core/Geometry.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/text/GlyphCache.h"

namespace Vela::Engine {

class FontTexture {
public:
    static constexpr int kSize = 1024;

    // The glyph's pixel rectangle in the texture (from the top-left), placing it on first use. None
    // for a glyph with no pixels or one larger than the texture.
    std::optional<Rect> Place(const GlyphKey& key, const GlyphBitmap& bitmap);
    // Only a glyph placed already.
    const Rect* Find(const GlyphKey& key) const {
        auto found = m_placed.find(key);
        return found == m_placed.end() ? nullptr : &found->second;
    }
    // The texture; empty until the first glyph is placed.
    const Bitmap& Pixels() const { return m_pixels; }
    std::uint64_t Generation() const { return m_generation; }

private:
    void Clear();

    Bitmap m_pixels;
    std::unordered_map<GlyphKey, Rect, GlyphCache::KeyHash> m_placed;
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    std::uint64_t m_generation = 0;
};

}  // namespace Vela::Engine
