#pragma once
// Which mesh an object draws. Headless: the mesh is named by its asset path and no mesh data is
// read; `vertexCount` states its size for what counts vertices (static batching).

#include "engine/core/Component.h"
#include "engine/core/FieldValue.h"

namespace Vela::Engine {

class MeshFilter : public Component {
public:
    static constexpr std::string_view kTypeName = "MeshFilter";

    AssetPath mesh;
    int vertexCount = 0;
};

}  // namespace Vela::Engine
