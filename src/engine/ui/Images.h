#pragma once
// Graphics that draw pictures: `Image` draws a sprite (an image file of the assets, by path),
// whole, sliced into nine parts by its borders, or filled to an amount; `RawImage` draws a part
// (`uvRect`) of a texture. The pictures are read when the canvas is drawn.

#include <glm/glm.hpp>

#include "engine/core/FieldValue.h"
#include "engine/render/Rasterizer.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
public:
    static constexpr std::string_view kTypeName = "Image";

    AssetPath sprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    // Sliced: the sprite's borders in its pixels (left, bottom, right, top), drawn unscaled.
    glm::vec4 border{0.0f};
};

class RawImage : public Graphic {
public:
    static constexpr std::string_view kTypeName = "RawImage";

    AssetPath texture;
    Rect uvRect{0, 0, 1, 1};
};

}  // namespace Vela::Engine
