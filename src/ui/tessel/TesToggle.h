#pragma once
// Radio-style toggles whose state shows as a text colour, and the group that keeps one of them
// selected by index. The group raises its events before the toggles change their look.

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiEvent.h"

namespace Vela::Engine {
class Graphic;
class Text;
}  // namespace Vela::Engine

namespace Tessel::UI {

class TesToggleGroup;

enum class ToggleTransition { None = 0, Fade = 1 };

class TesToggle : public Vela::Engine::EventHandler {
public:
    static constexpr std::string_view kTypeName = "TesToggle";

    TesToggle();

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    float duration = 0.2f;
    Vela::Engine::Ref<Vela::Engine::Text> text;
    Vela::Engine::Color normalColor{1, 1, 1, 1};
    Vela::Engine::Color selectColor{1, 0, 0, 1};
    // Carried for layouts; nothing reads them.
    Vela::Engine::Ref<Vela::Engine::Graphic> graphic;
    float normalAlpha = 0;
    float selectAlpha = 1;
    bool m_IsOn = true;
    Vela::Engine::Ref<TesToggleGroup> _toggleGroup;

    bool isOn() const { return m_IsOn; }
    void SetIsOn(bool value) { Set(value); }
    // A new state shows with a fade (or at once with `None`); the same state does nothing.
    void Set(bool value);
    // The state's colour on `text`: at once when `instant`, else over `duration`.
    void PlayEffect(bool instant);

    // Only the primary button selects.
    void OnPointerClick(Vela::Engine::PointerEventData& data) override;
    void PointerClick();

    void OnCreate() override;
    void OnEnable() override { PlayEffect(true); }

private:
    Vela::Engine::Tween m_fade;
};

class TesToggleGroup : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "TesToggleGroup";
    // The group's selection events carry the index.
    using TesToggleGroupEvent = Vela::Engine::UiEvent<int>;

    int defaultIndex = 0;
    std::vector<Vela::Engine::Ref<TesToggle>> toggleList;
    int _currentIndex = -1;
    TesToggleGroupEvent _onSelect;
    TesToggleGroupEvent _onDeselect;

    TesToggleGroupEvent& onSelect() { return _onSelect; }
    TesToggleGroupEvent& onDeselect() { return _onDeselect; }
    int CurrentIndex() const { return _currentIndex; }

    // Ignores a negative or the current index. Raises onDeselect(old) and onSelect(index), then
    // switches each toggle to (its position == index); an index beyond the list switches all off.
    void SelectIndex(int index);
    // By position in `toggleList`; a toggle not in the list changes nothing.
    void SelectToggle(Vela::Engine::Ref<TesToggle> toggle);

    void OnStart() override { SelectIndex(defaultIndex); }
};

}  // namespace Tessel::UI
