#pragma once
// A sprite: a rectangle of a texture (in texture pixels, lower-left origin) with a pivot (0..1 of
// the rectangle), drawn by UI images and sprite renderers.

#include <glm/glm.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Geometry.h"
#include "engine/render/Texture2D.h"

namespace Vela::Engine {

class Sprite : public Asset {
public:
    static constexpr std::string_view kTypeName = "Sprite";

    // Null when the texture is gone or the rectangle leaves it.
    static Ref<Sprite> Create(Ref<Texture2D> texture, Rect rect, glm::vec2 pivot = {0.5f, 0.5f},
                              std::string name = {});
    // The whole texture, pivot at the centre; null for a null texture.
    static Ref<Sprite> OfWholeTexture(Ref<Texture2D> texture);

    Ref<Texture2D> Texture() const { return m_texture; }
    const Rect& TextureRect() const { return m_rect; }
    glm::vec2 Pivot() const { return m_pivot; }

    Sprite(Ref<Texture2D> texture, Rect rect, glm::vec2 pivot, std::string name);

private:
    Ref<Texture2D> m_texture;
    Rect m_rect;
    glm::vec2 m_pivot;
};

}  // namespace Vela::Engine
