#pragma once
// Text in which an emoji code ("#" and three digits, see EmojiIndex.h) that the emoji table knows
// is drawn as a picture of the emoji atlas, in line with the text.
//
// With rich text on, each known code is replaced by a <quad/> box of the font size
// (`emojitext`, converted again only when the raw text changes). The mesh is the text generator's
// one quad per character of the converted text; the quad on which a box's tag begins is lowered
// by fontSize / 8 (integer division) and gets second texture coordinates of the emoji's atlas cell
// (vertex 0 (x, y + size), 1 (x + size, y + size), 2 (x + size, y), 3 (x, y)), which the renderer
// reads from `emojiAtlas`. Positions are moved by the rounding offset of the alignment point. The
// generator's quads are changed in place rather than copied through a four-vertex buffer.

#include <string>
#include <vector>

#include "engine/core/FieldValue.h"
#include "engine/ui/Text.h"
#include "ui/text/EmojiIndex.h"

class EmojiText : public Vela::Engine::Text {
public:
    static constexpr std::string_view kTypeName = "EmojiText";

    // The emoji atlas picture (what the emoji material draws from).
    Vela::Engine::AssetPath emojiAtlas;

    // The raw text with the known codes as quad tags; the raw text itself with rich text off.
    const std::string& emojitext();
    float preferredWidth();
    float preferredHeight();
    // The same for the script binding, whose getters are const.
    std::string GetEmojiText() const { return const_cast<EmojiText&>(*this).emojitext(); }
    float GetPreferredWidth() const { return const_cast<EmojiText&>(*this).preferredWidth(); }
    float GetPreferredHeight() const { return const_cast<EmojiText&>(*this).preferredHeight(); }

    bool DrawsVertices() const override { return true; }
    std::string_view SecondTexture() const override { return emojiAtlas.path; }
    Vela::Engine::LayoutSizes Sizes(int axis) const override;

    // How often the raw text was converted (a rebuild with unchanged text converts nothing).
    std::uint64_t Conversions() const { return m_conversions; }

protected:
    void OnPopulateMesh(Vela::Engine::VertexStream& stream) override;

private:
    struct EmojiAt {
        std::uint32_t character;  // in the converted text
        EmojiInfo info;
    };
    void Convert();

    std::string m_PreText;
    std::string m_EmojiText;
    bool m_converted = false;
    std::vector<EmojiAt> m_emojis;  // of m_EmojiText, in order
    std::uint64_t m_conversions = 0;
};
