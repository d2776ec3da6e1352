#pragma once
// Shows the sprite of an animation record by name; a name it does not have disables the image
// rather than leaving a stale picture.

#include <string>

#include "ui/anim/UIAtlasAniVO.h"

class UIAtlasImage : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIAtlasImage";

    std::string spriteName;
    Vela::Engine::Ref<UIAtlasAniVO> aniVO;
    Vela::Engine::Ref<Vela::Engine::Image> img;

    void Show(std::string name);
    void OnCreate() override {
        if (!spriteName.empty()) Show(spriteName);
    }
};
