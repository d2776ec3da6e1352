/*
 * Builds the ordinary text mesh, then rewrites it as triangles with the outline copies placed
 * before each glyph. The colour and size used are remembered, so that MeshOutdated reports a
 * change of either.
 */
#include "ui/text/OutlineText.h"

using namespace Vela::Engine;

bool OutlineText::MeshOutdated() {
    return Text::MeshOutdated() || !(m_meshOutlineColor == outline_color) ||
           m_meshOutlineSize != outline_size;
}

void OutlineText::OnPopulateMesh(VertexStream& stream) {
    Text::OnPopulateMesh(stream);
    m_meshOutlineColor = outline_color;
    m_meshOutlineSize = outline_size;
    stream.GetTriangleStream(m_triangles);
    const float s = outline_size;
    const glm::vec2 offsets[] = {{-s, s}, {0, s}, {s, s}, {-s, 0}, {s, 0}, {-s, -s}, {0, -s}, {s, -s}};
    m_outlined.clear();
    m_outlined.reserve(m_triangles.size() * 9);
    // Six vertices are the two triangles of one glyph. Its own copy goes in last because later
    // triangles are drawn over earlier ones.
    for (std::size_t i = 0; i + 6 <= m_triangles.size(); i += 6) {
        const Color own = m_triangles[i].color;
        for (const glm::vec2& offset : offsets)
            for (std::size_t k = i; k < i + 6; ++k) {
                UiVertex v = m_triangles[k];
                v.color = outline_color;
                v.position += glm::vec3(offset, 0.0f);
                m_outlined.push_back(v);
            }
        for (std::size_t k = i; k < i + 6; ++k) {
            UiVertex v = m_triangles[k];
            v.color = own;
            m_outlined.push_back(v);
        }
    }
    stream.SetTriangleStream(m_outlined);
}
