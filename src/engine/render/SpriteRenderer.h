#pragma once
// Draws a sprite in the world, tinted by `color` (a 2D icon, a marker). Headless: it records the
// sprite and colour the drawing would use.

#include "engine/core/Geometry.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace Vela::Engine {

class SpriteRenderer : public Renderer {
public:
    static constexpr std::string_view kTypeName = "SpriteRenderer";

    Ref<Sprite> sprite;
    Color color;

    // For the script binding.
    Ref<Sprite> GetSprite() const { return sprite; }
    void SetSprite(Ref<Sprite> value) { sprite = value; }
};

}  // namespace Vela::Engine
