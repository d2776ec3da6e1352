/*
 * Opens one face of an in-memory font file twice, in FreeType for rasterising and in HarfBuzz for
 * shaping, both at the same pixel size so that shaped positions fit the drawn glyphs. Create
 * stores the bytes first, because both libraries go on reading them. An early failure drops the
 * half-made Font, and its destructor releases whatever exists by then.
 */
#include "engine/ui/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace Vela::Engine {

Result<std::unique_ptr<Font>> Font::Create(FT_LibraryRec_* library, std::shared_ptr<const std::string> bytes,
                                           int faceIndex, int pixelSize, std::uint32_t id) {
    std::unique_ptr<Font> font(new Font());
    font->m_bytes = std::move(bytes);
    font->m_id = id;
    font->m_pixelSize = pixelSize;
    const auto* data = reinterpret_cast<const FT_Byte*>(font->m_bytes->data());
    if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(font->m_bytes->size()), faceIndex, &font->m_face) != 0)
        return Failure{"the font data is not a font FreeType can read"};
    if (!FT_IS_SCALABLE(font->m_face)) return Failure{"the font is not scalable (bitmap fonts are not supported)"};
    // A width of 0 makes FreeType use the height for both.
    if (FT_Set_Pixel_Sizes(font->m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return Failure{"the font cannot be set to " + std::to_string(pixelSize) + " px"};
    const FT_Size_Metrics& metrics = font->m_face->size->metrics;
    // FreeType gives these in 1/64 pixel, so 1216 becomes 19 px.
    font->m_ascender = static_cast<float>(metrics.ascender) / 64.0f;
    font->m_descender = static_cast<float>(metrics.descender) / 64.0f;
    font->m_lineHeight = static_cast<float>(metrics.height) / 64.0f;

    hb_blob_t* blob = hb_blob_create(font->m_bytes->data(), static_cast<unsigned>(font->m_bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    // The face keeps its own reference to the blob, as the font does to the face, so the local
    // ones can go at once.
    hb_blob_destroy(blob);
    font->m_shaper = hb_font_create(face);
    hb_face_destroy(face);
    // Positions come back in 26.6 fixed point, as FreeType's do.
    hb_font_set_scale(font->m_shaper, pixelSize * 64, pixelSize * 64);
    return font;
}

Font::~Font() {
    // Runs before m_bytes is released; either pointer is null if Create stopped early.
    if (m_shaper) hb_font_destroy(m_shaper);
    if (m_face) FT_Done_Face(m_face);
}

std::uint32_t Font::GlyphFor(char32_t character) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_shaper, character, &glyph) ? glyph : 0;
}

}  // namespace Vela::Engine
