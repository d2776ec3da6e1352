#pragma once
// Moves its object's local position towards `target` with a spring that steps once per
// millisecond of unscaled frame time, so the motion is the same at any frame rate. Within 0.5
// units it snaps to the target, disables itself and calls `onFinished`; the next `Begin` enables
// it again.

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace Assets::Code::Scripts::UIComponent {

class UISpringPanel : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UISpringPanel";
    using OnFinished = Vela::Engine::Callback<void()>;

    glm::vec3 target{0.0f};
    float strength = 10;
    OnFinished onFinished;

    // The object's spring (added when missing), aimed at `pos` with `strength`, its callback
    // cleared, enabled.
    static Vela::Engine::Ref<UISpringPanel> Begin(Vela::Engine::Ref<Vela::Engine::SceneObject> go,
                                                  glm::vec3 pos, float strength);
    // The share of the way one frame of `deltaTime` seconds covers: one step r += (1 − r) × s per
    // millisecond (at most 1000), with the step s = strength / 1000 held in [0, 1] (above 1000 it
    // would overshoot, above 2000 diverge). A negative or non-finite time makes no step.
    static float SpringLerp(float strength, float deltaTime);
    void AdvanceTowardsPosition();

    void OnUpdate() override { AdvanceTowardsPosition(); }
    void OnDestroy() override { onFinished = nullptr; }
};

}  // namespace Assets::Code::Scripts::UIComponent
