#pragma once
// Draws a mesh bent by a skeleton (a character's body). Headless: it records the shared material;
// its bounds (Renderer.h) stand for the bent mesh's, as the character's art sets them.

#include "engine/core/FieldValue.h"
#include "engine/render/Renderer.h"

namespace Vela::Engine {

class SkinnedMeshRenderer : public Renderer {
public:
    static constexpr std::string_view kTypeName = "SkinnedMeshRenderer";

    AssetPath sharedMaterial;
};

}  // namespace Vela::Engine
