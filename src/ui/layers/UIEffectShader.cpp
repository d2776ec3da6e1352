/*
 * Prepares a sprite-sheet effect and times its end. OnCreate builds the material if the shader
 * loads; OnEnable then sets up the image, writes the uniforms and, for a single play, schedules
 * the hide or destroy call. OnEnable copes with a missing material, so the end is timed even when
 * no shader was found.
 */
#include "ui/layers/UIEffectShader.h"

#include <algorithm>

#include "assets/ResourceManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/PngCodec.h"
#include "engine/ui/RectTransform.h"

using namespace Vela::Engine;

void UIEffectShader::OnCreate() {
    Ref<Qorvn::ResourceManager> manager = Qorvn::ResourceManager::Instance;
    if (!manager) return;
    if (Ref<Shader> shader = RefCast<Shader>(manager->Load(kShaderPath, &TypeOf<Shader>(), false)))
        interMaterial =
            std::make_shared<Vela::UI::UiMaterial>(Vela::UI::UiMaterial{shader->Name(), {}, {}, {}});
}

void UIEffectShader::OnEnable() {
    const int rows = std::max(1, Row), columns = std::max(1, Column);
    // An image assigned beforehand keeps its own sprite and size; once image is set, later enables
    // skip the file read.
    if (!image) {
        image = Owner().GetComponent<Image>();
        if (!image) image = Owner().AddComponent<Image>();
        if (image) image->sprite = SourceImage;
        if (image && AutoFit && !SourceImage.path.empty())
            if (auto bytes = Owner().GetEngine().Assets().Read(SourceImage.path))
                if (auto sheet = DecodePng(*bytes))
                    if (Ref<RectTransform> rect = image->GetRectTransform()) {
                        // One cell's size by integer division: a 256 × 128 sheet of 4 columns and
                        // 2 rows gives 64 × 64.
                        rect->SetSizeWithCurrentAnchors(0, float(sheet->Width() / columns));
                        rect->SetSizeWithCurrentAnchors(1, float(sheet->Height() / rows));
                    }
    }
    if (interMaterial) {
        interMaterial->floats["_SizeX"] = float(columns);
        interMaterial->floats["_SizeY"] = float(rows);
        interMaterial->ints["_FramCnt"] = FramesAll;
        interMaterial->floats["_Speed"] = FramesPerS;
        interMaterial->ints["_Loop"] = Loop ? 1 : 0;
        interMaterial->ints["_LoopReset"] = 0;
    }
    if (FramesPerS <= 0) {
        ShowTime = 0;
        if (!Loop)
            Log::Warning("UIEffectShader on " + Owner().Path() + ": FramesPerS " +
                         std::to_string(FramesPerS) + " is not positive; the effect is not ended");
        return;
    }
    // 12 frames at 24 a second last 0.5 s.
    ShowTime = float(FramesAll) / FramesPerS;
    if (Loop) return;
    if (interMaterial) interMaterial->floats["_StartT"] = float(Owner().GetEngine().Time());
    // An end still pending from an earlier enable would cut this play short.
    CancelInvoke("end");
    // DestoryInEnd is read when the timer fires, so it can still be changed during the play.
    Invoke([this] { DestoryInEnd ? DestoryShow() : HideShow(); }, ShowTime, "end");
}

void UIEffectShader::HideShow() {
    Owner().SetActive(false);
}

void UIEffectShader::DestoryShow() {
    Owner().GetEngine().Destroy(Owner());
}
