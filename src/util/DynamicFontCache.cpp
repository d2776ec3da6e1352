/*
 * Warms the glyph cache of the UI text service: a character list from a config file is decoded,
 * and each character is looked up in the fallback chain of one font family at one size. Whatever
 * can stop the run is checked before the loop starts, so a refused call asks the cache for
 * nothing.
 */
#include "util/DynamicFontCache.h"

#include <vector>

#include "assets/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/text/Utf8.h"

namespace Vela::Tool {

void DynamicFontCache::OnCreate() {
    Instance = Engine::Ref<DynamicFontCache>(this);
}

void DynamicFontCache::CacheFont(int fontSize) {
    const std::string list = Qorvn::ResourceManager::LoadConfig("config/fontCache.txt");
    if (list.empty() || BaseFont.empty()) return;
    if (fontSize <= 0) {
        Engine::Log::Warning("CacheFont: font size " + std::to_string(fontSize) + " draws nothing");
        return;
    }
    Engine::TextService& text = Owner().GetEngine().Ui().Text();
    Engine::FontLibrary* fonts = text.Fonts();
    if (!fonts) return;
    auto chain = fonts->Chain(BaseFont, Engine::FontStyle::Normal, fontSize);
    if (!chain) {
        Engine::Log::Error("CacheFont: " + chain.Error());
        return;
    }
    bool cut = false;
    const std::vector<char32_t> characters = Engine::DecodeUtf8(list, kMaxCharacters, &cut);
    if (cut)
        Engine::Log::Warning("CacheFont: only the first " + std::to_string(kMaxCharacters) +
                             " characters of the list are drawn");
    for (char32_t character : characters) {
        if (character < 0x20) continue;  // line ends of the list
        // The fonts are tried in chain order and the first with a nonzero glyph index wins. Index
        // 0 means the font lacks the character, so one that no font has is passed over silently.
        for (const Engine::FontChoice& choice : *chain) {
            if (const std::uint32_t glyph = choice.font->GlyphFor(character)) {
                text.Glyphs().Get(choice, glyph);
                break;
            }
        }
    }
}

}  // namespace Vela::Tool
