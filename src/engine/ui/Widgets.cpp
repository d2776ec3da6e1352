/*
 * Turns pointer, submit and move events into clicks, on/off states and numbers. For both the
 * toggle and the slider, setter calls and input meet in one Set method, which stores the value,
 * refreshes the visuals and only then notifies, so listeners already see the new state. A toggle
 * that comes on through a notifying call, or is on when enabled, tells its group, which switches
 * the others off.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

// ---- button ------------------------------------------------------------------------------------

Button::Button() { SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick | kSelect | kDeselect | kMove | kSubmit); }

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnSubmit() {
    if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

// ---- toggle ------------------------------------------------------------------------------------

Toggle::Toggle() { SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kPointerClick | kSelect | kDeselect | kMove | kSubmit); }

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    // Only notifying calls are held back. The group passes notify as false, so it can still switch
    // its toggles off itself.
    if (ToggleGroup* owner = group.Get(); owner && isOn && !on && !owner->allowSwitchOff && notify) {
        // The group keeps one on: the one that is on cannot be switched off by hand.
        bool othersOn = false;
        for (const Ref<Toggle>& other : owner->ActiveToggles()) othersOn = othersOn || other.Get() != this;
        if (!othersOn) return;
    }
    if (isOn == on) return;
    isOn = on;
    ShowState();
    // The group goes first, so listeners of the toggles it switches off hear false before this
    // toggle's listeners hear true.
    if (on && notify)
        if (ToggleGroup* owner = group.Get()) owner->NotifyToggleOn(*this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowState() {
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn);
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn);
}

void Toggle::OnSubmit() {
    if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowState();
    // Two toggles of one group that both start on: the later one stays on.
    if (isOn)
        if (ToggleGroup* owner = group.Get()) owner->NotifyToggleOn(*this);
}

// The group keeps no list of members: each call scans all selectables for toggles whose group is
// this one. The const_cast only serves to make a reference to compare with.
std::vector<Ref<Toggle>> ToggleGroup::Toggles() const {
    std::vector<Ref<Toggle>> toggles;
    Ref<ToggleGroup> self(const_cast<ToggleGroup*>(this));
    for (const Ref<Selectable>& selectable : Selectable::AllSelectables())
        if (Ref<Toggle> toggle = RefCast<Toggle>(selectable); toggle && toggle->group == self) toggles.push_back(toggle);
    return toggles;
}

std::vector<Ref<Toggle>> ToggleGroup::ActiveToggles() const {
    std::vector<Ref<Toggle>> on;
    for (const Ref<Toggle>& toggle : Toggles())
        if (toggle->isOn) on.push_back(toggle);
    return on;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
    for (const Ref<Toggle>& other : Toggles())
        if (other.Get() != &toggle && other->isOn) {
            // The silent setter avoids the group check, but listeners must still learn of the
            // change, so the event is invoked by hand on the next line.
            other->SetIsOnWithoutNotify(false);
            other->onValueChanged.Invoke(false);
        }
}

void ToggleGroup::SetAllTogglesOff() {
    for (const Ref<Toggle>& toggle : Toggles())
        if (toggle->isOn) {
            toggle->SetIsOnWithoutNotify(false);
            toggle->onValueChanged.Invoke(false);
        }
}

// ---- slider ------------------------------------------------------------------------------------

Slider::Slider() {
    SetHandles(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kSelect | kDeselect | kMove | kInitializePotentialDrag |
               kDrag);
}

int Slider::Axis() const { return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1; }
bool Slider::Reversed() const { return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom; }

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// Accepts the bounds in either order: with minValue 10 and maxValue 0, a 12 becomes 10. Infinite
// and NaN input is ignored.
void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;
    const float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
    float clamped = std::clamp(v, low, high);
    if (wholeNumbers) clamped = std::round(clamped);
    // Redraws even so, because the range or direction may have changed while the value did not.
    if (clamped == value) {
        UpdateVisuals();
        return;
    }
    value = clamped;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value);
}

// Uses the bounds as they stand, so a swapped range runs backwards: from 10 to 0, a value of 8
// gives 0.2. Equal bounds give 0 instead of a division by zero.
float Slider::NormalizedValue() const {
    if (minValue == maxValue || !std::isfinite(maxValue - minValue)) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    if (!std::isfinite(normalized)) return;
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

// Moves anchors along the slider's axis only. At n = 0.3 the fill spans 0 to 0.3 and the handle
// sits at 0.3; reversed, the fill spans 0.7 to 1 and the handle sits at 0.7.
void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float n = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        glm::vec2 min = fill->anchorMin, max = fill->anchorMax;
        if (Reversed()) {
            min[axis] = 1 - n;
            max[axis] = 1;
        } else {
            min[axis] = 0;
            max[axis] = n;
        }
        fill->SetAnchorMin(min);
        fill->SetAnchorMax(max);
    }
    if (RectTransform* handle = handleRect.Get()) {
        glm::vec2 min = handle->anchorMin, max = handle->anchorMax;
        min[axis] = max[axis] = Reversed() ? 1 - n : n;
        handle->SetAnchorMin(min);
        handle->SetAnchorMax(max);
    }
}

// Measures within the handle's parent or, failing that, the widget's own rectangle. On false,
// fraction is not written, so callers must test the result first.
bool Detail::PointerAlongArea(const Component& widget, const Ref<RectTransform>& handle, const PointerEventData& data, int axis,
                              float handleShare, float& fraction) {
    Ref<RectTransform> area = handle ? RectTransform::ParentOf(handle->Owner()) : Ref<RectTransform>();
    if (!area) area = widget.Owner().GetComponent<RectTransform>();
    glm::vec2 local;
    if (!area || !RectTransform::ScreenPointToLocalPointInRectangle(*area, data.position, Canvas::CameraOf(widget.Owner()), local))
        return false;
    const Rect r = area->GetRect();
    const float extent = axis == 0 ? r.width : r.height;
    // The handle's centre stays half a handle away from both ends. With extent 200 and share 0.2
    // the travel is 160, and a pointer at 100 gives (100 - 20) / 160 = 0.5.
    const float travel = extent * (1 - handleShare);
    // Written as a negation so that NaN is refused too.
    if (!(travel > 0)) return false;
    const float along = axis == 0 ? local.x - r.x : local.y - r.y;
    fraction = std::clamp((along - extent * handleShare * 0.5f) / travel, 0.0f, 1.0f);
    return true;
}

void Slider::UpdateFromPointer(const PointerEventData& data) {
    float n;
    if (Detail::PointerAlongArea(*this, handleRect, data, Axis(), 0.0f, n)) SetNormalizedValue(Reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (data.button == PointerButton::Left && IsInteractable()) UpdateFromPointer(data);
}

// Lets a drag begin without first crossing the drag threshold.
void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& data) {
    if (data.button == PointerButton::Left && IsInteractable()) UpdateFromPointer(data);
}

void Slider::OnMove(AxisEventData& axis) {
    if (!IsInteractable()) return Selectable::OnMove(axis);
    // A range of 0 to 5 moves by 0.5, or by 1 with whole numbers.
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    const bool horizontal = Axis() == 0;
    float sign = 0;
    if (horizontal && axis.moveDir == MoveDirection::Right) sign = 1;
    else if (horizontal && axis.moveDir == MoveDirection::Left) sign = -1;
    else if (!horizontal && axis.moveDir == MoveDirection::Up) sign = 1;
    else if (!horizontal && axis.moveDir == MoveDirection::Down) sign = -1;
    // Moves across the slider's axis are left to Selectable and not marked as used.
    if (sign == 0) return Selectable::OnMove(axis);
    if (Reversed()) sign = -sign;
    axis.used = true;
    SetValue(value + sign * step);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings a value stored before enabling into range and draws it, without an event.
    Set(value, false);
}

}  // namespace Vela::Engine
