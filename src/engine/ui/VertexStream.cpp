/*
 * Builds and rewrites an indexed triangle list. Adding appends vertices and the indices that point
 * at them. A modifier can unroll the list into loose triangles, change them and load them back,
 * after which no vertices are shared: a quad returns with six instead of four.
 */
#include "engine/ui/VertexStream.h"

#include <stdexcept>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {

void VertexStream::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::size_t n = m_vertices.size();
    // Tested before the insert, so a throw leaves the indices unchanged.
    if (a >= n || b >= n || c >= n) throw std::out_of_range("a triangle names a vertex that is not there");
    m_indices.insert(m_indices.end(), {a, b, c});
}

void VertexStream::AddQuad(const std::array<UiVertex, 4>& corners) { AddQuads(corners); }

void VertexStream::AddQuads(std::span<const UiVertex> corners) {
    if (corners.size() % 4 != 0) throw std::invalid_argument("quads are added four corners at a time");
    // Taken before the insert, so the new indices start at the new corners.
    const auto first = static_cast<std::uint32_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), corners.begin(), corners.end());
    const std::size_t at = m_indices.size();
    m_indices.resize(at + corners.size() / 4 * 6);
    std::uint32_t* index = m_indices.data() + at;
    const auto end = static_cast<std::uint32_t>(m_vertices.size());
    for (std::uint32_t v = first; v < end; v += 4, index += 6) {
        // With v = 4 the quad becomes 4, 5, 6 and 6, 7, 4.
        index[0] = v, index[1] = v + 1, index[2] = v + 2;
        index[3] = v + 2, index[4] = v + 3, index[5] = v;
    }
}

void VertexStream::GetTriangleStream(std::vector<UiVertex>& out) const {
    out.clear();
    out.reserve(m_indices.size());
    for (std::uint32_t index : m_indices) out.push_back(m_vertices[index]);
}

void VertexStream::SetTriangleStream(std::span<const UiVertex> stream) {
    Clear();
    // Drops an incomplete last triangle: 8 vertices keep 6.
    const std::size_t whole = stream.size() / 3 * 3;
    m_vertices.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(whole));
    m_indices.resize(whole);
    for (std::size_t i = 0; i < whole; ++i) m_indices[i] = static_cast<std::uint32_t>(i);
}

void MeshModifier::SetGraphicDirty() {
    for (const Ref<Graphic>& graphic : Owner().GetComponents<Graphic>()) graphic->SetVerticesDirty();
}

}  // namespace Vela::Engine
