/*
 * Loads the default fonts on first request and builds the layout over them; later requests share
 * both.
 */
#include "engine/ui/TextService.h"

#include "engine/core/Log.h"

namespace Vela::Engine {

FontLibrary* TextService::Fonts() {
    if (m_fonts || m_failed) return m_fonts.get();
    auto fonts = std::make_unique<FontLibrary>();
    if (Status added = fonts->AddDefaults(); !added) {
        Log::Error("UI text cannot be laid out: " + added.Error());
        // Later calls return null at once instead of loading and logging again.
        m_failed = true;
        return nullptr;
    }
    m_fonts = std::move(fonts);
    m_layout = std::make_unique<TextLayout>(*m_fonts, m_glyphs);
    return m_fonts.get();
}

Result<LaidOutText> TextService::Layout(std::string_view text, const TextSettings& settings) {
    // Success here also guarantees that m_layout exists.
    if (!Fonts()) return Failure{"no fonts"};
    return m_layout->Layout(text, settings);
}

}  // namespace Vela::Engine
