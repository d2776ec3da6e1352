/*
 * Covers a share of the remaining way in each update, so the object slows as it nears the target.
 * `Begin` only adds or reuses the component and sets it up; the frame updates do the moving. The
 * last update puts the object on the target, disables the component and then reports.
 */
#include "ui/lists/UISpringPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Assets::Code::Scripts::UIComponent {

using namespace Vela::Engine;

namespace {
constexpr float kSnapDistance = 0.5f;

// A UI object's rectangle places its transform: it moves by its anchored position.
void MoveTo(SceneObject& object, glm::vec3 position) {
    Transform& transform = object.GetTransform();
    if (Ref<RectTransform> rect = object.GetComponent<RectTransform>()) {
        // The difference must be taken before the position is overwritten below; its z is dropped
        // here and reaches the transform alone.
        const glm::vec3 delta = position - transform.LocalPosition();
        rect->SetAnchoredPosition(rect->anchoredPosition + glm::vec2(delta));
    }
    transform.SetLocalPosition(position);
}
}  // namespace

Ref<UISpringPanel> UISpringPanel::Begin(Ref<SceneObject> go, glm::vec3 pos, float strength) {
    if (!go) return {};
    Ref<UISpringPanel> spring = go->GetComponent<UISpringPanel>();
    if (!spring) spring = go->AddComponent<UISpringPanel>();
    if (!spring) return {};
    spring->target = pos;
    spring->strength = strength;
    // A reused spring would otherwise report to its former caller; a new callback has to be set
    // after `Begin`.
    spring->onFinished = nullptr;
    spring->SetEnabled(true);
    return spring;
}

float UISpringPanel::SpringLerp(float strength, float deltaTime) {
    if (!std::isfinite(deltaTime) || deltaTime < 0) return 0;
    const long steps = std::lround(std::min(deltaTime, 1.0f) * 1000.0f);
    float step = std::isnan(strength) ? 0.0f : std::clamp(strength * 0.001f, 0.0f, 1.0f);
    float r = 0;
    for (long i = 0; i < steps; ++i) r += (1 - r) * step;
    return r;
}

void UISpringPanel::AdvanceTowardsPosition() {
    Transform& transform = GetTransform();
    const float dt = static_cast<float>(Owner().GetEngine().UnscaledDeltaTime());
    const glm::vec3 before = transform.LocalPosition();
    glm::vec3 after = glm::mix(before, target, SpringLerp(strength, dt));
    bool finished = false;
    // This compares the frame's step, not the distance left: at strength 10 and 16 ms the share is
    // about 0.149, so the snap comes with some 3.4 units to go.
    if (glm::length(after - before) < kSnapDistance) {
        after = target;
        SetEnabled(false);
        finished = true;
    }
    if (transform.LocalPosition() != target) MoveTo(Owner(), after);
    if (finished && onFinished) onFinished();
}

}  // namespace Assets::Code::Scripts::UIComponent
