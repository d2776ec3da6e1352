/*
 * Rasterises glyphs through FreeType and keeps the results within a byte budget. Get and MetricsOf
 * both go through Lookup, which returns a kept entry or rasterises one, calling MakeRoom first
 * when the budget would be passed. Each use stamps the entry from a rising counter, and that stamp
 * decides what is dropped first.
 */
#include "engine/ui/text/GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

namespace Vela::Engine {

std::shared_ptr<const GlyphBitmap> GlyphCache::Get(const FontChoice& choice, std::uint32_t glyph) {
    return Lookup(choice, glyph).bitmap;
}

GlyphCache::Metrics GlyphCache::MetricsOf(const FontChoice& choice, std::uint32_t glyph) {
    const GlyphBitmap& bitmap = *Lookup(choice, glyph).bitmap;
    return {bitmap.width, bitmap.height, bitmap.left, bitmap.top};
}

// The reference holds until the next Lookup, which may evict the entry or overwrite m_uncached, so
// callers copy what they need from it at once.
const GlyphCache::Entry& GlyphCache::Lookup(const FontChoice& choice, std::uint32_t glyph) {
    const GlyphKey key{choice.font->Id(), glyph, choice.syntheticBold, choice.syntheticItalic};
    if (auto found = m_entries.find(key); found != m_entries.end()) {
        found->second.lastUse = ++m_useClock;
        return found->second;
    }
    std::shared_ptr<const GlyphBitmap> bitmap = Rasterise(choice, glyph);
    const std::size_t cost = CostOf(*bitmap);
    // Such a glyph would empty the cache and still not fit; it is rasterised again on each
    // request.
    if (cost > m_capacity) {
        m_uncached = {std::move(bitmap), 0};
        return m_uncached;
    }
    if (m_bytes + cost > m_capacity) MakeRoom(cost);
    m_bytes += cost;
    return m_entries.emplace(key, Entry{std::move(bitmap), ++m_useClock}).first->second;
}

void GlyphCache::MakeRoom(std::size_t cost) {
    std::vector<std::pair<std::uint64_t, GlyphKey>> byUse;
    byUse.reserve(m_entries.size());
    for (const auto& [key, entry] : m_entries) byUse.emplace_back(entry.lastUse, key);
    // The list holds copies of the keys, so erasing from the map below does not disturb it.
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With a capacity of 8 MiB and a small glyph this is 6 MiB. The inner min keeps the unsigned
    // subtraction from wrapping.
    const std::size_t goal = m_capacity - std::min(m_capacity, std::max(cost, m_capacity / 4));
    for (const auto& [use, key] : byUse) {
        if (m_bytes <= goal) break;
        auto entry = m_entries.find(key);
        m_bytes -= CostOf(*entry->second.bitmap);
        m_entries.erase(entry);
    }
}

std::shared_ptr<const GlyphBitmap> GlyphCache::Find(const GlyphKey& key) const {
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second.bitmap;
}

void GlyphCache::Clear() {
    m_entries.clear();
    m_bytes = 0;
}

std::shared_ptr<const GlyphBitmap> GlyphCache::Rasterise(const FontChoice& choice, std::uint32_t glyph) {
    ++m_rasterisations;
    auto bitmap = std::make_shared<GlyphBitmap>();
    FT_Face face = choice.font->Face();
    // Embedded bitmaps are refused because slanting needs an outline.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return bitmap;
    FT_GlyphSlot slot = face->glyph;
    if (choice.syntheticItalic) FT_GlyphSlot_Oblique(slot);
    if (choice.syntheticBold) FT_GlyphSlot_Embolden(slot);
    // Read after emboldening, which can widen the advance.
    bitmap->advance = static_cast<float>(slot->advance.x) / 64.0f;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return bitmap;
    const FT_Bitmap& rendered = slot->bitmap;
    bitmap->width = static_cast<int>(rendered.width);
    bitmap->height = static_cast<int>(rendered.rows);
    bitmap->left = slot->bitmap_left;
    bitmap->top = slot->bitmap_top;
    bitmap->coverage.resize(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height));
    // Copied row by row, since FreeType may pad its rows while coverage is packed tightly.
    for (int row = 0; row < bitmap->height; ++row) {
        // The pitch is negative for bitmaps stored bottom-up.
        const unsigned char* source = rendered.buffer + static_cast<std::ptrdiff_t>(row) * rendered.pitch;
        if (bitmap->width > 0)
            std::memcpy(bitmap->coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap->width),
                        source, static_cast<std::size_t>(bitmap->width));
    }
    return bitmap;
}

}  // namespace Vela::Engine
