#pragma once
// The basic widgets: a button, toggles and their group, and a slider. Their events are `UiEvent`s
// that code and scripts listen to.

#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {

class RectTransform;
class ToggleGroup;

namespace Detail {
// Where the pointer is along the area a slider's or scrollbar's handle moves in (the handle's
// parent, or the widget's own rectangle), from 0 to 1 on `axis`, with the handle's centre
// following the pointer when the handle takes `handleShare` of the area. False when the point
// cannot be placed.
bool PointerAlongArea(const Component& widget, const Ref<RectTransform>& handle, const PointerEventData& data, int axis,
                      float handleShare, float& fraction);
}  // namespace Detail

// Clicked by a left click released over it, or by Submit while selected.
class Button : public Selectable {
public:
    static constexpr std::string_view kTypeName = "Button";
    Button();

    UiEvent<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit() override;
};

// On or off; clicking flips it. In a group, turning one on turns the others off, and the group
// keeps one on unless it allows switching off. `graphic` (the check mark) shows while on.
class Toggle : public Selectable {
public:
    static constexpr std::string_view kTypeName = "Toggle";
    Toggle();

    bool isOn = true;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    UiEvent<bool> onValueChanged;

    void SetIsOn(bool on);
    // Sets the state without calling the listeners (or the group).
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit() override;
    void OnEnable() override;

private:
    void Set(bool on, bool notify);
    void ShowState();
};

class ToggleGroup : public Component {
public:
    static constexpr std::string_view kTypeName = "ToggleGroup";

    bool allowSwitchOff = false;

    std::vector<Ref<Toggle>> Toggles() const;
    std::vector<Ref<Toggle>> ActiveToggles() const;
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    // Turns every other toggle of the group off.
    void NotifyToggleOn(Toggle& toggle);
    void SetAllTogglesOff();
};

// A value between `minValue` and `maxValue`, set by clicking or dragging along the slider; the
// fill rectangle and the handle show it.
enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    static constexpr std::string_view kTypeName = "Slider";
    Slider();

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    UiEvent<float> onValueChanged;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnMove(AxisEventData& axis) override;
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& data);
    int Axis() const;
    bool Reversed() const;
};

}  // namespace Vela::Engine
