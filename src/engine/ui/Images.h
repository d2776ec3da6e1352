#pragma once
// Graphics that draw pictures: `Image` draws a sprite (an image file of the assets, by path, or a
// sprite object made at run time, such as a cell of an icon atlas), whole, sliced into nine parts by
// its borders, or filled to an amount; `RawImage` draws a part (`uvRect`) of a texture. The pictures
// are read when the canvas is drawn; a sprite object shows its texture as last uploaded.

#include <glm/glm.hpp>

#include "engine/core/FieldValue.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Vela::Engine {

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
public:
    static constexpr std::string_view kTypeName = "Image";

    AssetPath sprite;
    // When set (and alive), drawn instead of `sprite`. Not part of templates: it names an asset
    // made at run time, which no template can hold.
    Ref<Sprite> spriteObject;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    // Sliced: the sprite's borders in its pixels (left, bottom, right, top), drawn unscaled.
    glm::vec4 border{0.0f};

    // Drawn from vertices (with a mesh modifier): the sprite's picture by path, stretched over the
    // vertices' texture coordinates.
    std::string_view MainTexture() const override { return sprite.path; }

    // For the script binding.
    Ref<Sprite> GetSpriteObject() const { return spriteObject; }
    void SetSpriteObject(Ref<Sprite> value) { spriteObject = value; }
};

class RawImage : public Graphic {
public:
    static constexpr std::string_view kTypeName = "RawImage";

    AssetPath texture;
    Rect uvRect{0, 0, 1, 1};

    std::string_view MainTexture() const override { return texture.path; }
};

}  // namespace Vela::Engine
