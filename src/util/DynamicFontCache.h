#pragma once
// Draws a font's characters into the UI's glyph cache before they are shown, so that the first
// screen that shows them (a chat line, a name list) does not rasterise them in its frame.
//
// The character list is the resource file "config/config/fontCache.txt" under the resource root:
// `CacheFont` asks `ResourceManager::LoadConfig` for "config/fontCache.txt", and LoadConfig puts
// "config/" in front of every name it is given. Given to scripts.

#include <string>

#include "engine/core/Component.h"

namespace Vela::Tool {

class DynamicFontCache : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "DynamicFontCache";
    // The characters listed in the resource file at most; the rest is not drawn (with a warning).
    static constexpr size_t kMaxCharacters = 100'000;

    // The last one created.
    static inline Engine::Ref<DynamicFontCache> Instance;

    // The font family set on the object template, as text names it ("DejaVu Sans"); empty: none.
    std::string BaseFont;

    void OnCreate() override;
    // Reads the list and draws every character of it in `BaseFont` (or, for characters the family
    // lacks, the font the text would fall back to) at `fontSize` pixels, in the normal style.
    // Nothing happens for an empty list or without a base font.
    void CacheFont(int fontSize);
};

}  // namespace Vela::Tool
