#pragma once
// The UI's text layout: the font library (the default fonts, loaded on first use), the glyph cache
// and the layout, shared by every text graphic. Main thread only, as the fonts are.

#include <memory>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/ui/text/FontLibrary.h"
#include "engine/ui/text/FontTexture.h"
#include "engine/ui/text/GlyphCache.h"
#include "engine/ui/text/TextLayout.h"

namespace Vela::Engine {

class TextService {
public:
    Result<LaidOutText> Layout(std::string_view text, const TextSettings& settings);
    GlyphCache& Glyphs() { return m_glyphs; }
    FontTexture& Texture() { return m_texture; }
    // The library, with the default fonts added; a failure (fonts missing) is logged once.
    FontLibrary* Fonts();

private:
    std::unique_ptr<FontLibrary> m_fonts;
    std::unique_ptr<TextLayout> m_layout;
    GlyphCache m_glyphs;
    FontTexture m_texture;
    bool m_failed = false;
};

}  // namespace Vela::Engine
