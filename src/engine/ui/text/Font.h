#pragma once
// A font file's face at one pixel size: the FreeType face that rasterises its glyphs and the
// HarfBuzz font that shapes text with it.
//
// Threads: a Font, like the FontLibrary that makes it and the GlyphCache that draws it, belongs to
// the thread that made its library (the main thread, where layout runs). Each FontLibrary owns its
// own FreeType library, so libraries on different threads would not share any FreeType state.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Result.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace Vela::Engine {

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

inline bool IsBold(FontStyle style) { return style == FontStyle::Bold || style == FontStyle::BoldItalic; }
inline bool IsItalic(FontStyle style) { return style == FontStyle::Italic || style == FontStyle::BoldItalic; }

// The largest pixel size fonts are made at; larger requests are clamped to it.
inline constexpr int kMaxFontPixelSize = 512;

class Font {
public:
    // `bytes` is the whole font file (shared by every size of it); `faceIndex` picks a face of a
    // collection (.ttc). Fails when FreeType or HarfBuzz cannot read the file.
    static Result<std::unique_ptr<Font>> Create(FT_LibraryRec_* library, std::shared_ptr<const std::string> bytes,
                                                int faceIndex, int pixelSize, std::uint32_t id);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Unique among the fonts of one library: the glyph cache's key.
    std::uint32_t Id() const { return m_id; }
    int PixelSize() const { return m_pixelSize; }
    // Distances from the baseline in pixels (descender is negative) and the font's line height.
    float Ascender() const { return m_ascender; }
    float Descender() const { return m_descender; }
    float LineHeight() const { return m_lineHeight; }

    // The glyph for a character, 0 when the font has none.
    std::uint32_t GlyphFor(char32_t character) const;

    FT_FaceRec_* Face() const { return m_face; }
    hb_font_t* Shaper() const { return m_shaper; }

private:
    Font() = default;

    std::shared_ptr<const std::string> m_bytes;  // FreeType and HarfBuzz read the file in place
    FT_FaceRec_* m_face = nullptr;
    hb_font_t* m_shaper = nullptr;
    std::uint32_t m_id = 0;
    int m_pixelSize = 0;
    float m_ascender = 0, m_descender = 0, m_lineHeight = 0;
};

}  // namespace Vela::Engine
