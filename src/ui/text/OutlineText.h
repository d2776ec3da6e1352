#pragma once
// Text with a solid outline: every glyph is drawn eight times in `outline_color`, moved by
// `outline_size` to each side and corner, then once on top in its own colour (the colour of its
// first vertex). Nine times the vertices: meant for short labels.

#include "engine/ui/Text.h"

class OutlineText : public Vela::Engine::Text {
public:
    static constexpr std::string_view kTypeName = "OutlineText";

    Vela::Engine::Color outline_color{0, 0, 0, 1};
    float outline_size = 1.6f;

    bool DrawsVertices() const override { return true; }

protected:
    void OnPopulateMesh(Vela::Engine::VertexStream& stream) override;
    bool MeshOutdated() override;

private:
    std::vector<Vela::Engine::UiVertex> m_triangles, m_outlined;
    Vela::Engine::Color m_meshOutlineColor;
    float m_meshOutlineSize = 0;
};
