/*
 * Keeps one toggle of a group selected and fades its text between two colours. A click does not
 * switch the toggle itself: it asks the group, which turns the toggle into its list index, reports
 * the change and then updates the toggles' states. A toggle without a group ignores clicks.
 */
#include "ui/tessel/TesToggle.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

namespace Tessel::UI {

using namespace Vela::Engine;

TesToggle::TesToggle() : EventHandler(kPointerClick) {}

void TesToggle::OnCreate() {
    // The search starts at the toggle's own object and the nearest group wins.
    for (Ref<SceneObject> at = OwnerRef(); at; at = at->Parent())
        if (Ref<TesToggleGroup> group = at->GetComponent<TesToggleGroup>()) {
            _toggleGroup = group;
            return;
        }
}

void TesToggle::Set(bool value) {
    if (value == m_IsOn) return;
    m_IsOn = value;
    PlayEffect(toggleTransition == ToggleTransition::None);
}

void TesToggle::PlayEffect(bool instant) {
    if (!text) return;
    const Color to = m_IsOn ? selectColor : normalColor;
    // A fade still running would keep writing its colour over the new one.
    m_fade.Kill(false);
    // A tween starts in the next frame: an instant change is made now.
    if (instant || duration <= 0)
        text->color = to;
    else
        m_fade = Tweens::ColorTo(text, to, duration);
}

void TesToggle::OnPointerClick(PointerEventData& data) {
    if (data.button == PointerButton::Left) PointerClick();
}

void TesToggle::PointerClick() {
    if (_toggleGroup) _toggleGroup->SelectToggle(Ref<TesToggle>(this));
}

void TesToggleGroup::SelectIndex(int index) {
    // Selecting the current index again reports nothing.
    if (index < 0 || index == _currentIndex) return;
    if (_currentIndex >= 0) _onDeselect.Invoke(_currentIndex);
    // Moving from 0 to 2, deselect listeners get 0 while `_currentIndex` is still 0; select
    // listeners get 2 and already read 2.
    _currentIndex = index;
    _onSelect.Invoke(index);
    // The list is copied: a listener may have changed it.
    const std::vector<Ref<TesToggle>> toggles = toggleList;
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        const Ref<TesToggle>& toggle = toggles[i];
        if (!toggle) continue;
        const bool on = static_cast<int>(i) == index;
        // Toggles already in the right state are skipped, so their fades do not restart.
        if (toggle->m_IsOn == on) continue;
        toggle->m_IsOn = on;
        toggle->PlayEffect(toggle->toggleTransition == ToggleTransition::None);
    }
}

void TesToggleGroup::SelectToggle(Ref<TesToggle> toggle) {
    // A toggle missing from the list leaves the selection as it is.
    for (std::size_t i = 0; i < toggleList.size(); ++i)
        if (toggle && toggleList[i] == toggle) {
            SelectIndex(static_cast<int>(i));
            return;
        }
}

}  // namespace Tessel::UI
