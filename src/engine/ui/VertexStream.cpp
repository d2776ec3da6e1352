#include "engine/ui/VertexStream.h"

#include <stdexcept>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {

void VertexStream::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::size_t n = m_vertices.size();
    if (a >= n || b >= n || c >= n) throw std::out_of_range("a triangle names a vertex that is not there");
    m_indices.insert(m_indices.end(), {a, b, c});
}

void VertexStream::AddQuad(const std::array<UiVertex, 4>& corners) {
    const auto first = static_cast<std::uint32_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), corners.begin(), corners.end());
    m_indices.insert(m_indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexStream::GetTriangleStream(std::vector<UiVertex>& out) const {
    out.clear();
    out.reserve(m_indices.size());
    for (std::uint32_t index : m_indices) out.push_back(m_vertices[index]);
}

void VertexStream::SetTriangleStream(std::span<const UiVertex> stream) {
    Clear();
    const std::size_t whole = stream.size() / 3 * 3;
    m_vertices.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(whole));
    m_indices.resize(whole);
    for (std::size_t i = 0; i < whole; ++i) m_indices[i] = static_cast<std::uint32_t>(i);
}

void MeshModifier::SetGraphicDirty() {
    for (const Ref<Graphic>& graphic : Owner().GetComponents<Graphic>()) graphic->SetVerticesDirty();
}

}  // namespace Vela::Engine
