/*
 * Builds sprites through checked factories that return a null handle instead of a sprite when the
 * texture or rectangle does not fit.
 */
#include "engine/render/Sprite.h"

#include "engine/core/Asset.h"

namespace Vela::Engine {

Sprite::Sprite(Ref<Texture2D> texture, Rect rect, glm::vec2 pivot, std::string name)
    : Asset(std::move(name)), m_texture(texture), m_rect(rect), m_pivot(pivot) {}

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, glm::vec2 pivot, std::string name) {
    Texture2D* target = texture.Get();
    if (!target) return {};
    // Touching the far edge is allowed: on a texture 64 wide, x 32 with width 32 passes and width
    // 33 fails. A zero-sized rectangle passes too.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        rect.x + rect.width > float(target->Width()) || rect.y + rect.height > float(target->Height()))
        return {};
    if (name.empty()) name = target->Name();
    return MakeAsset<Sprite>(texture, rect, pivot, std::move(name));
}

Ref<Sprite> Sprite::OfWholeTexture(Ref<Texture2D> texture) {
    Texture2D* target = texture.Get();
    if (!target) return {};
    return Create(texture, Rect{0, 0, float(target->Width()), float(target->Height())});
}

}  // namespace Vela::Engine
