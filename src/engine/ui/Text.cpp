/*
 * Builds the mesh and the preferred sizes of a text element, caching each by the inputs it was
 * made from. Settings gathers the element's fields into one comparable value, used as the key for
 * both caches. The mesh side also depends on the font texture's generation, since its coordinates
 * point into that texture; the layout side depends on text and settings alone.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {

Text::Text() = default;
Text::~Text() = default;

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    SetVerticesDirty();
    // The preferred sizes depend on the text, so the rectangle is marked as well as the vertices.
    if (Ref<RectTransform> rect = GetRectTransform()) rect->MarkDirty();
}

TextGenerator& Text::CachedTextGenerator() {
    if (!m_generator) m_generator = std::make_unique<TextGenerator>();
    return *m_generator;
}

// Compares the present inputs with those kept by RememberMeshInputs, so an input added to one must
// be added to the other. Fields changed directly, without a setter, are noticed here too.
bool Text::MeshOutdated() {
    Ref<RectTransform> rect = GetRectTransform();
    const glm::vec2 size = rect ? rect->Size() : glm::vec2(0.0f);
    return m_meshText != text || !m_meshSettings || !(*m_meshSettings == Settings(size.x, size.y)) ||
           m_meshTextureGeneration != Owner().GetEngine().Ui().Text().Texture().Generation();
}

// False until the mesh has been populated once.
bool Text::PopulatedMeshCurrent() { return m_meshSettings && !MeshOutdated(); }

void Text::OnPopulateMesh(VertexStream& stream) {
    Ref<RectTransform> rect = GetRectTransform();
    if (!rect) return;
    const Rect r = rect->GetRect();
    const TextSettings settings = Settings(r.width, r.height);
    // Noted before the build: a font texture cleared while the glyphs are packed leaves the mesh
    // outdated, so it is made again rather than kept with coordinates into the old texture.
    RememberMeshInputs(settings);
    CachedTextGenerator().Populate(Owner().GetEngine().Ui().Text(), text, settings, r, stream);
}

void Text::RememberMeshInputs(const TextSettings& settings) {
    m_meshText = text;
    m_meshSettings = settings;
    m_meshTextureGeneration = Owner().GetEngine().Ui().Text().Texture().Generation();
}

// Scales the box and the font sizes together, so proportions hold: at scale 2, size 14 in a box
// 100 wide becomes 28 in 200. A zero, negative or non-finite scale counts as 1.
TextSettings Text::Settings(float width, float height, float scale) const {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    width *= scale;
    height *= scale;
    TextSettings settings;
    settings.font = font;
    settings.fontSize = static_cast<float>(fontSize) * scale;
    settings.style = fontStyle;
    settings.alignment = static_cast<TextAlignment>(alignment);
    settings.lineSpacing = lineSpacing;
    settings.horizontalOverflow = horizontalOverflow;
    settings.verticalOverflow = verticalOverflow;
    settings.bestFit = resizeTextForBestFit;
    settings.bestFitMinSize = static_cast<float>(resizeTextMinSize) * scale;
    settings.bestFitMaxSize = static_cast<float>(resizeTextMaxSize) * scale;
    settings.richText = supportRichText;
    // Checked after scaling, so a product that overflowed to infinity also becomes 0.
    settings.width = std::isfinite(width) && width > 0 ? width : 0;
    settings.height = std::isfinite(height) && height > 0 ? height : 0;
    settings.color = color;
    return settings;
}

// Returns null when the text cannot be laid out. The pointer refers to the cached layout, so it
// holds only until a later call rebuilds or drops it.
const LaidOutText* Text::Laid() {
    Ref<RectTransform> rect = GetRectTransform();
    const glm::vec2 size = rect ? rect->Size() : glm::vec2(0.0f);
    const TextSettings settings = Settings(size.x, size.y);
    // The layout is kept until something it was made from changes.
    if (m_laidSettings && *m_laidSettings == settings && m_laidText == text) return m_laid ? &*m_laid : nullptr;
    // The key is stored before the layout is tried, so a failure is cached as well: the same bad
    // input returns null from then on without logging the error every time.
    m_laidSettings = settings;
    m_laidText = text;
    auto laid = Owner().GetEngine().Ui().Text().Layout(text, settings);
    if (!laid) {
        Log::Error("text on " + Owner().Path() + " cannot be laid out: " + laid.Error());
        m_laid.reset();
        return nullptr;
    }
    m_laid = std::move(*laid);
    return &*m_laid;
}

float Text::PreferredWidth() {
    const LaidOutText* laid = Laid();
    return laid ? laid->preferredWidth : 0;
}

float Text::PreferredHeight() {
    const LaidOutText* laid = Laid();
    return laid ? laid->preferredHeight : 0;
}

// Axis 0 asks for the width and any other value for the height; both come from the same cached
// layout.
LayoutSizes Text::Sizes(int axis) const {
    // Laying out caches, so the const query asks through a mutable self.
    auto& self = const_cast<Text&>(*this);
    return {0, axis == 0 ? self.PreferredWidth() : self.PreferredHeight(), -1};
}

}  // namespace Vela::Engine
