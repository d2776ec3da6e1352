#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/core/Log.h"
#include "engine/ui/TextService.h"

namespace Vela::Engine {

namespace {

// Quads gathered in a small buffer that stays in the cache and handed on in one go: a text mesh is
// thousands of quads, most of them the empty ones of markup characters.
class QuadBatch {
public:
    explicit QuadBatch(VertexStream& out) : m_out(out) {}
    // The next quad's four corners, to set in full.
    UiVertex* Next() {
        if (m_count == kQuads) Flush();
        return &m_corners[4 * m_count++];
    }
    void Flush() {
        m_out.AddQuads(std::span(m_corners.data(), 4 * m_count));
        m_count = 0;
    }

private:
    static constexpr std::size_t kQuads = 64;
    VertexStream& m_out;
    std::array<UiVertex, 4 * kQuads> m_corners;
    std::size_t m_count = 0;
};

// Field by field: copying a whole vertex through a temporary costs the CPU a stall per vertex.
void SetCorner(UiVertex& corner, float x, float y, const Color& color, glm::vec2 uv) {
    corner.position = {x, y, 0};
    corner.color = color;
    corner.uv0 = uv;
    corner.uv1 = {0, 0};
}

}  // namespace

const LaidOutText* TextGenerator::Laid(TextService& service, std::string_view text,
                                       const TextSettings& settings) {
    for (std::optional<Kept>& kept : m_kept)
        if (kept && kept->settings == settings && kept->text == text) {
            kept->lastUse = ++m_useClock;
            return kept->laid ? &*kept->laid : nullptr;
        }
    // Replace the one used longest ago (an empty slot first).
    auto slot = std::min_element(m_kept.begin(), m_kept.end(), [](const auto& a, const auto& b) {
        return (a ? a->lastUse : 0) < (b ? b->lastUse : 0);
    });
    ++m_layouts;
    Result<LaidOutText> laid = service.Layout(text, settings);
    *slot = Kept{std::string(text), settings, std::nullopt, ++m_useClock};
    if (!laid) {
        Log::Error("text mesh cannot be made: " + laid.Error());
        return nullptr;
    }
    (*slot)->laid = std::move(*laid);
    return &*(*slot)->laid;
}

float TextGenerator::PreferredWidth(TextService& service, std::string_view text,
                                    const TextSettings& settings) {
    const LaidOutText* laid = Laid(service, text, settings);
    return laid ? laid->preferredWidth : 0;
}

float TextGenerator::PreferredHeight(TextService& service, std::string_view text,
                                     const TextSettings& settings) {
    const LaidOutText* laid = Laid(service, text, settings);
    return laid ? laid->preferredHeight : 0;
}

bool TextGenerator::Populate(TextService& service, std::string_view text, const TextSettings& settings,
                             const Rect& rect, VertexStream& out) {
    const LaidOutText* laid = Laid(service, text, settings);
    if (!laid) return false;
    const std::size_t count = laid->characters;
    m_glyphOf.assign(count, -1);
    for (std::size_t g = 0; g < laid->glyphs.size(); ++g) {
        const std::uint32_t source = laid->glyphs[g].source;
        if (source < count && m_glyphOf[source] < 0) m_glyphOf[source] = static_cast<std::int32_t>(g);
    }
    out.Reserve(out.VertexCount() / 4 + count + 1);

    FontTexture& texture = service.Texture();
    m_recent.resize(kRecentPlaces);
    const float top = rect.y + rect.height;
    const float size = float(FontTexture::kSize);
    // Where a character that draws nothing stands: after the last one that did.
    glm::vec2 pen{rect.x, top};
    if (!laid->lines.empty()) pen = {rect.x + laid->lines.front().x, top - laid->lines.front().top};
    QuadBatch quads(out);
    auto addEmpty = [&](const Color& color) {
        UiVertex* corner = quads.Next();
        for (int k = 0; k < 4; ++k) SetCorner(corner[k], pen.x, pen.y, color, {0, 0});
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (m_glyphOf[i] < 0) {
            addEmpty(settings.color);
            continue;
        }
        const PlacedGlyph& glyph = laid->glyphs[std::size_t(m_glyphOf[i])];
        const float left = rect.x + float(glyph.x), right = left + float(glyph.width);
        const float upper = top - float(glyph.y), lower = upper - float(glyph.height);
        glm::vec4 uv{0.0f};  // u0, v0 (top), u1, v1 (bottom), (0, 0) at the lower left
        if (!glyph.box && glyph.width > 0 && glyph.height > 0) {
            RecentPlace& recent = m_recent[(glyph.key.glyph * 31u + glyph.key.font) % kRecentPlaces];
            const Rect* placed = nullptr;
            if (recent.generation == texture.Generation() && recent.key == glyph.key) {
                placed = &recent.place;
            } else {
                placed = texture.Find(glyph.key);
                std::optional<Rect> fresh;
                if (!placed && glyph.font) {
                    const FontChoice choice{glyph.font, glyph.key.syntheticBold, glyph.key.syntheticItalic};
                    fresh = texture.Place(glyph.key, *service.Glyphs().Get(choice, glyph.glyph));
                }
                if (fresh) placed = &*fresh;
                // A placing may have cleared the texture: what is kept is of the new generation.
                if (placed) recent = {glyph.key, *placed, texture.Generation()};
                placed = placed ? &recent.place : nullptr;
            }
            if (placed)
                uv = {placed->x / size, 1 - placed->y / size, (placed->x + placed->width) / size,
                      1 - (placed->y + placed->height) / size};
        }
        const Color& c = glyph.color;
        UiVertex* corner = quads.Next();
        SetCorner(corner[0], left, upper, c, {uv.x, uv.y});
        SetCorner(corner[1], right, upper, c, {uv.z, uv.y});
        SetCorner(corner[2], right, lower, c, {uv.z, uv.w});
        SetCorner(corner[3], left, lower, c, {uv.x, uv.w});
        pen = {right, upper};
    }
    addEmpty(settings.color);
    quads.Flush();
    return true;
}

}  // namespace Vela::Engine
