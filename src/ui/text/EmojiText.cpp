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

std::size_t CodePoints(std::string_view text, std::vector<char32_t>& scratch) {
    DecodeUtf8(text, kMaxLayoutCharacters, scratch);
    return scratch.size();
}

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
    const std::string tag = "<quad material=1 size=" + std::to_string(fontSize) + " x=0 y=0 width=1 height=1 />";
    std::vector<char32_t> scratch;
    std::size_t cursor = 0, characters = 0;
    ScanEmojiCodes(text, [&](std::size_t at) {
        auto found = table.find(text.substr(at, 4));
        if (found == table.end()) return;
        const std::string_view before = std::string_view(text).substr(cursor, at - cursor);
        m_EmojiText.append(before);
        characters += CodePoints(before, scratch);
        m_emojis.push_back({static_cast<std::uint32_t>(characters), found->second});
        m_EmojiText.append(tag);
        characters += tag.size();
        cursor = at + 4;
    });
    m_EmojiText.append(std::string_view(text).substr(cursor));
}

const std::string& EmojiText::emojitext() {
    if (!supportRichText) return text;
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
    return CachedTextGenerator().PreferredHeight(Owner().GetEngine().Ui().Text(), converted, Settings(width, 0)) /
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
    m_generated.Clear();
    const TextSettings settings = Settings(r.width, r.height);
    RememberMeshInputs(settings);
    if (!CachedTextGenerator().Populate(Owner().GetEngine().Ui().Text(), converted, settings, r, m_generated))
        return;

    // What snapping the alignment point to a whole pixel moves.
    const glm::vec2 pivot = AnchorPivot(alignment);
    const glm::vec2 point{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    const glm::vec2 offset = glm::round(point) - point;
    const bool rounds = offset != glm::vec2(0.0f);

    const auto vertices = m_generated.Vertices();
    // The generator's trailing quad is not drawn.
    const std::size_t quads = vertices.size() >= 4 ? vertices.size() / 4 - 1 : 0;
    stream.Reserve(quads);
    const float lowered = float(fontSize / 8);
    std::size_t nextEmoji = 0;
    for (std::size_t q = 0; q < quads; ++q) {
        for (int k = 0; k < 4; ++k) {
            m_TempVerts[k] = vertices[q * 4 + k];
            m_TempVerts[k].position /= kPixelsPerUnit;
        }
        if (withEmoji && nextEmoji < m_emojis.size() && m_emojis[nextEmoji].character == q) {
            const EmojiInfo& e = m_emojis[nextEmoji++].info;
            for (UiVertex& v : m_TempVerts) v.position.y -= lowered;
            m_TempVerts[0].uv1 = {e.x, e.y + e.size};
            m_TempVerts[1].uv1 = {e.x + e.size, e.y + e.size};
            m_TempVerts[2].uv1 = {e.x + e.size, e.y};
            m_TempVerts[3].uv1 = {e.x, e.y};
        }
        if (rounds)
            for (UiVertex& v : m_TempVerts) v.position += glm::vec3(offset, 0.0f);
        stream.AddQuad(m_TempVerts);
    }
}
