#pragma once
// The base of the widgets a pointer or keys can use: its state (normal, highlighted under the
// pointer, pressed, selected, disabled), the colour tint that shows it on a target graphic, and
// navigation to the nearest selectable in a direction. A selectable is disabled when it is not
// `interactable` or a canvas group above it is not.

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/ui/EventData.h"

namespace Vela::Engine {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class Transition { None, ColorTint };
enum class NavigationMode { None, Automatic };

class Selectable : public EventHandler {
public:
    static constexpr std::string_view kTypeName = "Selectable";

    Selectable();

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    // Seconds of real time the tint takes to move to a new state's colour; 0 changes it at once.
    float fadeDuration = 0.1f;
    NavigationMode navigation = NavigationMode::Automatic;

    bool IsInteractable() const;
    SelectionState CurrentState() const;
    // The nearest interactable selectable whose centre lies in `direction` from this one.
    Ref<Selectable> FindSelectable(MoveDirection direction) const;
    static std::vector<Ref<Selectable>> AllSelectables();

    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnMove(AxisEventData& axis) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

protected:
    // Shows the current state on the target graphic.
    void ApplyTransition();
    void Select();

private:
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_selected = false;
    // The fade under way: from the tint the state change found to the state's colour.
    Color m_fadeFrom, m_fadeTo;
    double m_fadeStart = 0;
    bool m_fading = false;
    static inline std::vector<ObjectId> s_selectables;
};

}  // namespace Vela::Engine
