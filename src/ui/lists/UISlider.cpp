/*
 * Stores value and maximum as given and recomputes the image's fill after either is set; the image
 * is looked up on first need and then kept.
 */
#include "ui/lists/UISlider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Images.h"

namespace Assets::Code::Scripts::UIComponent {

using namespace Vela::Engine;

Ref<Image> UISlider::Bar() {
    if (!_bar)
        if (Ref<SceneObject> child = Owner().FindChild("Bar")) _bar = child->GetComponent<Image>();
    return _bar;
}

float UISlider::FillOf(float value, float max) {
    const float fill = value / max;
    // 0 / 0 is not a number and 3 / 0 is infinite, so both give 0; 5 / 4 is held at 1.
    return std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
}

void UISlider::SetMaxValue(float max) {
    Max = max;
    Refresh();
}

void UISlider::SetValue(float value) {
    Value = value;
    Refresh();
}

void UISlider::Refresh() {
    if (Ref<Image> bar = Bar()) bar->fillAmount = FillOf(Value, Max);
}

}  // namespace Assets::Code::Scripts::UIComponent
