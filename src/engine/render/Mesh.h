#pragma once
// A triangle mesh: vertex positions and triangles (three vertex indices each), with its bounds.
// Payload: JSON {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"

namespace Vela::Engine {

struct MeshData {
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

class Mesh : public Asset {
public:
    static constexpr std::string_view kTypeName = "Mesh";
    // Any thread. Every index must name a vertex and the count of indices be a multiple of three.
    static Result<MeshData> Parse(std::string_view json);

    Mesh(MeshData data, std::string name) : Asset(std::move(name)), m_data(std::move(data)) {}
    const MeshData& Data() const { return m_data; }
    std::size_t VertexCount() const { return m_data.vertices.size(); }

private:
    MeshData m_data;
};

}  // namespace Vela::Engine
