/*
 * Swaps known emoji codes for quad tags, lets the text generator measure and lay out the result,
 * then patches the generated vertices. Measuring and mesh building both go through emojitext,
 * which converts on demand and records in m_emojis the character position of each tag. The mesh
 * step uses that position as a quad index, so converted text and positions must come from the same
 * conversion.
 */
#include "ui/text/EmojiText.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/text/Utf8.h"

using namespace Vela::Engine;

namespace {

// The engine lays text out in canvas units.
constexpr float kPixelsPerUnit = 1;

// Positions are counted in code points, not bytes, since they later select one quad per character.
std::size_t CodePoints(std::string_view text, std::vector<char32_t>& scratch) {
    DecodeUtf8(text, kMaxLayoutCharacters, scratch);
    return scratch.size();
}

// Relies on anchors numbered row by row from the upper left, three to a row: value 5 is column 2,
// row 1 and gives (1, 0.5).
glm::vec2 AnchorPivot(TextAnchor anchor) {
    const int a = static_cast<int>(anchor);
    return {float(a % 3) / 2.0f, 1.0f - float(a / 3) / 2.0f};
}

}  // namespace

void EmojiText::Convert() {
    m_PreText = text;
    m_converted = true;
    ++m_conversions;
    m_EmojiText.clear();
    m_emojis.clear();
    const EmojiIndex::Table& table = EmojiIndex::Get();
    const std::string tag =
        "<quad material=1 size=" + std::to_string(fontSize) + " x=0 y=0 width=1 height=1 />";
    std::vector<char32_t> scratch;
    std::size_t cursor = 0, characters = 0;
    ScanEmojiCodes(text, [&](std::size_t at) {
        auto found = table.find(text.substr(at, 4));
        // The cursor stays put for an unknown code, so the code is copied as plain text with the
        // next piece.
        if (found == table.end()) return;
        const std::string_view before = std::string_view(text).substr(cursor, at - cursor);
        m_EmojiText.append(before);
        characters += CodePoints(before, scratch);
        m_emojis.push_back({static_cast<std::uint32_t>(characters), found->second});
        m_EmojiText.append(tag);
        // The tag is ASCII, so its byte count is its character count. In "ab#123" the emoji sits
        // at 2 and the text after it starts at 2 + tag.size().
        characters += tag.size();
        cursor = at + 4;
    });
    m_EmojiText.append(std::string_view(text).substr(cursor));
}

const std::string& EmojiText::emojitext() {
    if (!supportRichText) return text;
    // The flag is needed because an empty text equals the initial m_PreText before any conversion.
    if (!m_converted || text != m_PreText) Convert();
    return m_EmojiText;
}

float EmojiText::preferredWidth() {
    const std::string& converted = emojitext();
    return CachedTextGenerator().PreferredWidth(Owner().GetEngine().Ui().Text(), converted, Settings(0, 0)) /
           kPixelsPerUnit;
}

float EmojiText::preferredHeight() {
    Ref<RectTransform> rect = GetRectTransform();
    const float width = rect ? rect->Size().x : 0;
    const std::string& converted = emojitext();
    return CachedTextGenerator().PreferredHeight(Owner().GetEngine().Ui().Text(), converted,
                                                 Settings(width, 0)) /
           kPixelsPerUnit;
}

LayoutSizes EmojiText::Sizes(int axis) const {
    auto& self = const_cast<EmojiText&>(*this);
    return {0, axis == 0 ? self.preferredWidth() : self.preferredHeight(), -1};
}

void EmojiText::OnPopulateMesh(VertexStream& stream) {
    Ref<RectTransform> rect = GetRectTransform();
    if (font.empty() || !rect) return;
    EmojiIndex::Get();
    const std::string& converted = emojitext();
    const bool withEmoji = supportRichText;
    const Rect r = rect->GetRect();
    const TextSettings settings = Settings(r.width, r.height);
    RememberMeshInputs(settings);
    // The generator's quads are changed where they lie (the stream is empty on entry).
    if (!CachedTextGenerator().Populate(Owner().GetEngine().Ui().Text(), converted, settings, r, stream))
        return;
    // The generator's trailing quad is not drawn.
    stream.RemoveLastQuad();

    // What snapping the alignment point to a whole pixel moves.
    const glm::vec2 pivot = AnchorPivot(alignment);
    const glm::vec2 point{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    // An alignment point at (10.25, 4) rounds to (10, 4), so each vertex moves by (-0.25, 0).
    const glm::vec3 offset(glm::round(point) - point, 0.0f);
    const bool rounds = offset != glm::vec3(0.0f);
    // The integer division comes first: size 20 lowers by 2, not 2.5.
    const float lowered = float(fontSize / 8);
    const auto vertices = stream.Vertices();
    const std::size_t quads = vertices.size() / 4;
    if (withEmoji)
        for (const EmojiAt& emoji : m_emojis) {
            // Positions rise through m_emojis, so once one lies past the generated quads the later
            // ones do too.
            if (emoji.character >= quads) break;
            UiVertex* quad = &vertices[std::size_t(emoji.character) * 4];
            const EmojiInfo& e = emoji.info;
            for (int k = 0; k < 4; ++k) quad[k].position.y -= lowered;
            quad[0].uv1 = {e.x, e.y + e.size};
            quad[1].uv1 = {e.x + e.size, e.y + e.size};
            quad[2].uv1 = {e.x + e.size, e.y};
            quad[3].uv1 = {e.x, e.y};
        }
    if (kPixelsPerUnit != 1 || rounds)
        for (UiVertex& v : vertices) v.position = v.position / kPixelsPerUnit + offset;
}
