#pragma once
// A text graphic: its string laid out in its rectangle with the UI's fonts (see docs/ui-text.md),
// and the shadow and outline effects drawn under it. It states its preferred size to layout
// groups and fitters: the unwrapped width, and the height at its current width.

#include <memory>
#include <optional>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/text/TextLayout.h"

namespace Vela::Engine {

class TextGenerator;

class Text : public Graphic {
public:
    static constexpr std::string_view kTypeName = "Text";

    Text();
    ~Text() override;

    std::string text;
    std::string font = std::string(kLatinFontFamily);
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool supportRichText = true;

    // Sets the string and asks for a new layout.
    void SetText(std::string value);
    // The layout at the current rectangle; null (the failure logged once) when it cannot be made.
    const LaidOutText* Laid();
    float PreferredWidth();
    float PreferredHeight();

    LayoutSizes Sizes(int axis) const override;

    // What a layout of `width` × `height` canvas units takes, scaled by `scale` (drawing on a
    // screen of another pixel size lays out in that size).
    TextSettings Settings(float width, float height, float scale = 1) const;

    // The text's mesh maker (see TextGenerator.h): one quad per character of the string.
    TextGenerator& CachedTextGenerator();

protected:
    // The string's quads in the rectangle (TextGenerator.h).
    void OnPopulateMesh(VertexStream& stream) override;
    bool MeshOutdated() override;
    // The last mesh's inputs (string, settings, font texture) are those of now.
    bool PopulatedMeshCurrent() override;
    // Notes what a mesh was made from, for `MeshOutdated` (a derived mesh maker calls it).
    void RememberMeshInputs(const TextSettings& settings);

private:
    std::unique_ptr<TextGenerator> m_generator;
    // What the last mesh was made from.
    std::string m_meshText;
    std::optional<TextSettings> m_meshSettings;
    std::uint64_t m_meshTextureGeneration = 0;

    // The last layout and what it was made from (a failed one is not tried again until that changes).
    std::optional<LaidOutText> m_laid;
    std::optional<TextSettings> m_laidSettings;
    std::string m_laidText;
};

// Draws the text (or image) of its object again under it, moved by `effectDistance`, in
// `effectColor`. An outline draws it four times, once to each diagonal.
class Shadow : public Component {
public:
    static constexpr std::string_view kTypeName = "Shadow";
    Color effectColor{0, 0, 0, 0.5f};
    glm::vec2 effectDistance{1, -1};
};

class Outline : public Shadow {
public:
    static constexpr std::string_view kTypeName = "Outline";
};

}  // namespace Vela::Engine
