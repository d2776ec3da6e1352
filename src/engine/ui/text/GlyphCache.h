#pragma once
// Rasterised glyphs: 8-bit coverage bitmaps with their bearings and advance, keyed by font (which
// fixes file and pixel size), glyph id and the synthetic bold and italic the font choice asks for.
//
// The cache is bounded in bytes (bitmap bytes plus a fixed cost per entry). When a new glyph would
// pass the bound, the least recently used glyphs are dropped until a quarter of the room is free
// (so a full cache sorts its entries once per many glyphs, not once per glyph). Bitmaps are shared,
// so one handed out stays valid after it is dropped. A glyph found in the cache costs no FreeType
// call.
//
// Threads: see Font.h; the cache is used on the thread of the fonts it draws.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ui/text/FontLibrary.h"

namespace Vela::Engine {

struct GlyphBitmap {
    int width = 0, height = 0;  // pixels; 0 x 0 for glyphs that draw nothing (spaces)
    int left = 0;               // from the pen position to the bitmap's left edge
    int top = 0;                // from the baseline up to the bitmap's top row
    float advance = 0;          // pen advance in pixels, unshaped
    std::vector<std::uint8_t> coverage;  // width * height, row by row, top row first
};

struct GlyphKey {
    std::uint32_t font = 0;  // Font::Id()
    std::uint32_t glyph = 0;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

class GlyphCache {
public:
    static constexpr std::size_t kDefaultCapacityBytes = 8u << 20;
    static constexpr std::size_t kEntryOverheadBytes = 64;

    explicit GlyphCache(std::size_t capacityBytes = kDefaultCapacityBytes) : m_capacity(capacityBytes) {}

    // The glyph's bitmap, rasterised on first use. A glyph FreeType cannot load or render gives an
    // empty bitmap (it draws nothing rather than stopping the text).
    std::shared_ptr<const GlyphBitmap> Get(const FontChoice& choice, std::uint32_t glyph);
    // What layout needs of a glyph, without handing out the bitmap.
    struct Metrics {
        int width = 0, height = 0, left = 0, top = 0;
    };
    Metrics MetricsOf(const FontChoice& choice, std::uint32_t glyph);
    // Only what is cached already; null otherwise.
    std::shared_ptr<const GlyphBitmap> Find(const GlyphKey& key) const;

    std::size_t Bytes() const { return m_bytes; }
    std::size_t Count() const { return m_entries.size(); }
    std::size_t CapacityBytes() const { return m_capacity; }
    // How many glyphs were rasterised since the cache was made.
    std::uint64_t Rasterisations() const { return m_rasterisations; }
    void Clear();

    struct KeyHash {
        std::size_t operator()(const GlyphKey& key) const {
            return std::hash<std::uint64_t>{}((std::uint64_t{key.font} << 34) ^ (std::uint64_t{key.glyph} << 2) ^
                                              (key.syntheticBold ? 1u : 0u) ^ (key.syntheticItalic ? 2u : 0u));
        }
    };

private:
    struct Entry {
        std::shared_ptr<const GlyphBitmap> bitmap;
        std::uint64_t lastUse = 0;
    };

    static std::size_t CostOf(const GlyphBitmap& bitmap) { return bitmap.coverage.size() + kEntryOverheadBytes; }
    const Entry& Lookup(const FontChoice& choice, std::uint32_t glyph);
    std::shared_ptr<const GlyphBitmap> Rasterise(const FontChoice& choice, std::uint32_t glyph);
    void MakeRoom(std::size_t cost);

    std::size_t m_capacity;
    std::size_t m_bytes = 0;
    std::uint64_t m_rasterisations = 0;
    std::uint64_t m_useClock = 0;
    Entry m_uncached;  // a glyph larger than the whole cache, handed out but not kept
    std::unordered_map<GlyphKey, Entry, KeyHash> m_entries;
};

}  // namespace Vela::Engine
