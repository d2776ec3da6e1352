/*
 * Looks sprites up by name and puts them on an image; the two free functions are shared by the
 * named-sprite and frame-animation components, which first get an image from ImageTarget and then
 * pass it to ShowSprite.
 */
#include "ui/anim/UIAtlasAniVO.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

using namespace Vela::Engine;

Ref<Sprite> UIAtlasAniVO::GetSpriteByName(std::string_view name) const {
    for (const Ref<Sprite>& sprite : sprites)
        if (sprite && sprite->Name() == name) return sprite;
    return {};
}

namespace Vela::UI {

Ref<Image> ImageTarget(Component& owner, Ref<Image>& img) {
    if (img) return img;
    // ViewEffect finds these pictures by this exact child name, so the two must change together.
    Ref<SceneObject> child = SceneObject::Create("DotRemove", owner.OwnerRef());
    if (!child) return {};
    child->GetTransform().SetLocalPose(glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
    img = child->AddComponent<Image>();
    return img;
}

void ShowSprite(Image& image, const Ref<Sprite>& sprite, bool nativeSize) {
    if (!sprite) {
        image.SetEnabled(false);
        image.spriteObject = {};
        return;
    }
    // Undoes the disabling done by an earlier empty sprite.
    image.SetEnabled(true);
    image.spriteObject = sprite;
    if (nativeSize)
        if (Ref<RectTransform> rect = image.GetRectTransform()) {
            rect->SetSizeWithCurrentAnchors(0, sprite->TextureRect().width);
            rect->SetSizeWithCurrentAnchors(1, sprite->TextureRect().height);
        }
}

}  // namespace Vela::UI
