/*
 * Stores the requested name, then shows the matching sprite at its native size if a record is set.
 */
#include "ui/anim/UIAtlasImage.h"

using namespace Vela::Engine;

void UIAtlasImage::Show(std::string name) {
    spriteName = std::move(name);
    if (!aniVO) return;
    Ref<Image> image = Vela::UI::ImageTarget(*this, img);
    if (image) Vela::UI::ShowSprite(*image, aniVO->GetSpriteByName(spriteName), true);
}
