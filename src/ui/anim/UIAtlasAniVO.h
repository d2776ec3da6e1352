#pragma once
// A sprite-list animation record: its frames in order, the frame rate and whether it loops. Made
// by code (its sprites are run-time sprite objects, such as cells of an atlas).

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Images.h"

class UIAtlasAniVO : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIAtlasAniVO";

    int fps = 10;
    std::vector<Vela::Engine::Ref<Vela::Engine::Sprite>> sprites;
    bool loop = false;

    // The first sprite that exists with that name; none otherwise.
    Vela::Engine::Ref<Vela::Engine::Sprite> GetSpriteByName(std::string_view name) const;
    int SpriteCount() const { return static_cast<int>(sprites.size()); }
};

namespace Vela::UI {
// The image a frame animation or named sprite shows: `img`, or, when unset, a new child
// "DotRemove" with an image at the object's origin (remembered in `img`).
Engine::Ref<Engine::Image> ImageTarget(Engine::Component& owner, Engine::Ref<Engine::Image>& img);
// Shows `sprite` on `image` (enabled, at its native size when asked), or, without one, disables
// the image and clears it.
void ShowSprite(Engine::Image& image, const Engine::Ref<Engine::Sprite>& sprite, bool nativeSize);
}  // namespace Vela::UI
