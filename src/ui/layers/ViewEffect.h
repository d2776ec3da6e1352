#pragma once
// A window's show and close animation: the scale root grows from `StartScale` with an overshoot
// while the window's group alpha fades in; closing shrinks and fades it out and then calls back.
// While hidden, the window's particle and 3D parts are moved to layer 15 (out of the UI cameras'
// sight; layer 14 is left alone), its frame-animation renderers are off and its "DotRemove"
// pictures inactive. A show during the closing fade cancels the close's callback.

#include <functional>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace Vela::Engine {
class CanvasGroup;
}

class ViewEffect : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "ViewEffect";
    static constexpr std::string_view kFrameAnimationShader = "Obo/OboUISeqFrameAni";

    Vela::Engine::Ref<Vela::Engine::CanvasGroup> canvasGroup;
    Vela::Engine::Ref<Vela::Engine::SceneObject> ScaleRoot;
    float StartScale = 0.5f;
    float ScaleTime = 0;   // 0 is taken as 0.5
    float StartAlpha = 0;  // carried; nothing reads it
    float AlphaTime = 0.8f;
    bool isHaveEffect = true;
    bool isGradient = true;
    bool visivle = false;

    void Show();
    void Close(Vela::Engine::Callback<void()> callback);
    void CloseWithoutCallback() { Close({}); }
    void SetActiveParticleSystem(bool active);

    void OnCreate() override;

private:
    Vela::Engine::Tween m_fade;
    Vela::Engine::Tween m_scale;
};
