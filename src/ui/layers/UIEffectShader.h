#pragma once
// A sprite-sheet animation played by the shader "assets/respack/Shader/UI-ImageUV": the image on
// the object shows `SourceImage` through a private material whose uniforms say the grid, the frame
// count, the speed and whether it loops. Played once, the object is hidden (or destroyed, with
// `DestoryInEnd`) after `ShowTime` = `FramesAll` / `FramesPerS` seconds. Rows and columns below 1
// count as 1; a `FramesPerS` of 0 or less schedules no end, with a warning.

#include <memory>

#include "engine/core/FieldValue.h"
#include "engine/ui/Images.h"
#include "ui/layers/UiMaterial.h"

class UIEffectShader : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIEffectShader";
    static constexpr std::string_view kShaderPath = "assets/respack/Shader/UI-ImageUV";

    Vela::Engine::AssetPath SourceImage;
    int Row = 1;
    int Column = 1;
    int FramesAll = 1;
    float FramesPerS = 1;
    bool Loop = true;
    bool DestoryInEnd = false;
    bool AutoFit = false;
    Vela::Engine::Ref<Vela::Engine::Image> image;
    // Made from the shader when the resource manager has it; without one the image draws as it is.
    std::shared_ptr<Vela::UI::UiMaterial> interMaterial;
    float ShowTime = 0;

    void HideShow();
    void DestoryShow();

    void OnCreate() override;
    void OnEnable() override;
};
