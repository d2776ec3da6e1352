#pragma once
// A material: the shader it draws with, a colour and a main texture (by asset path). Renderers
// that name the same material share it. Headless: the values are kept for the state a draw would use.
// Payload: JSON {"shader": "name", "color": [r, g, b, a], "mainTexture": "asset path"}, each optional.

#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/FieldValue.h"
#include "engine/core/Geometry.h"
#include "engine/core/Result.h"

namespace Vela::Engine {

struct MaterialValues {
    std::string shader;
    Color color;
    AssetPath mainTexture;
};

class Material : public Asset {
public:
    static constexpr std::string_view kTypeName = "Material";
    // Any thread.
    static Result<MaterialValues> Parse(std::string_view json);

    Material(MaterialValues values, std::string name) : Asset(std::move(name)), values(std::move(values)) {}
    MaterialValues values;
};

}  // namespace Vela::Engine
