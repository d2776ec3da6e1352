#pragma once
// The vertices a graphic draws: positions in its rectangle's own space (canvas units, y up, the
// pivot at the origin), a colour and two texture-coordinate sets (0..1, (0, 0) at the lower left).
// The first set reads the graphic's texture (for text: the font texture); the second set, when it
// spans an area, reads the graphic's second texture instead (an emoji atlas). Triangles index the
// vertices; the screen renderer draws them in pairs that form quads (a quad's corners 0, 1, 2, 3
// as the triangles (0, 1, 2) and (2, 3, 0)), which is what every UI mesh is made of.
//
// Mesh modifiers on a graphic's object see the stream, in component order, after the graphic has
// built it and before it is drawn.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Geometry.h"

namespace Vela::Engine {

struct UiVertex {
    glm::vec3 position{0.0f};
    Color color;
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    friend bool operator==(const UiVertex&, const UiVertex&) = default;
};

class VertexStream {
public:
    void Clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    std::size_t VertexCount() const { return m_vertices.size(); }
    std::span<UiVertex> Vertices() { return m_vertices; }
    std::span<const UiVertex> Vertices() const { return m_vertices; }
    std::span<const std::uint32_t> Indices() const { return m_indices; }

    void AddVertex(const UiVertex& vertex) { m_vertices.push_back(vertex); }
    // Drops the last quad that AddQuad added (four vertices, six indices); none left: nothing.
    void RemoveLastQuad() {
        if (m_vertices.size() < 4 || m_indices.size() < 6) return;
        m_vertices.resize(m_vertices.size() - 4);
        m_indices.resize(m_indices.size() - 6);
    }
    // Indices of vertices added so far; out-of-range triangles are a programming error and throw.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Four corners in order around the quad (top-left, top-right, bottom-right, bottom-left).
    void AddQuad(const std::array<UiVertex, 4>& corners);
    // Whole quads at once, four corners each in that order (text meshes add thousands); a count
    // that is not a multiple of four is a programming error and throws.
    void AddQuads(std::span<const UiVertex> corners);

    // Every triangle's three vertices in a row (six per quad), and back: a stream of whole
    // triangles becomes the vertices, each triangle indexing its own three.
    void GetTriangleStream(std::vector<UiVertex>& out) const;
    void SetTriangleStream(std::span<const UiVertex> stream);

    void Reserve(std::size_t quads) {
        m_vertices.reserve(quads * 4);
        m_indices.reserve(quads * 6);
    }

private:
    std::vector<UiVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
};

// A component that changes the vertices of the graphic on its object (mirroring, outlines, cells of
// a sheet). When its settings change it asks the graphic to rebuild (`Graphic::SetVerticesDirty`).
class MeshModifier : public Component {
public:
    static constexpr std::string_view kTypeName = "MeshModifier";
    virtual void ModifyMesh(VertexStream& stream) = 0;

    // Turning a modifier on or off changes what the graphic draws.
    void OnEnable() override { SetGraphicDirty(); }
    void OnDisable() override { SetGraphicDirty(); }

protected:
    // Asks the graphics on this object for a rebuild.
    void SetGraphicDirty();
};

}  // namespace Vela::Engine
