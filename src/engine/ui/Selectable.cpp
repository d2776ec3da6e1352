/*
 * Tracks pointer, press and selection flags for a widget and turns them into one state, shown as a
 * fading tint on a target graphic. Event handlers set a flag and call ApplyTransition, which
 * derives the state anew and advances the fade; the per-frame update calls it too. Selection goes
 * through the event system, and the widget's own flag changes only in OnSelect and OnDeselect.
 * Enabled widgets register their ids in a shared list, which directional navigation searches for
 * the next one to select.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputDriver.h"

namespace Vela::Engine {

Selectable::Selectable()
    : EventHandler(kPointerEnter | kPointerExit | kPointerDown | kPointerUp | kSelect | kDeselect | kMove) {}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::IsInteractable(Owner()); }

// The order sets which state wins. A press shows only while the pointer is also inside: dragging
// off a held widget drops it to Selected, and coming back shows Pressed again.
SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
    if (m_selected) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Safe to call repeatedly, because the fade restarts only when the target colour changes. Polling
// from OnUpdate also catches changes that send no event, such as `interactable` being switched
// off.
void Selectable::ApplyTransition() {
    if (transition != Transition::ColorTint) return;
    Graphic* graphic = targetGraphic.Get();
    if (!graphic) return;
    Color c = normalColor;
    switch (CurrentState()) {
        case SelectionState::Normal: c = normalColor; break;
        case SelectionState::Highlighted: c = highlightedColor; break;
        case SelectionState::Pressed: c = pressedColor; break;
        case SelectionState::Selected: c = selectedColor; break;
        case SelectionState::Disabled: c = disabledColor; break;
    }
    // The multiplier can brighten but not darken, and each channel stops at 1: 0.78 * 1.2 gives
    // 0.936, while 0.96 * 1.2 is cut to 1.
    const float m = std::isfinite(colorMultiplier) ? std::clamp(colorMultiplier, 1.0f, 5.0f) : 1.0f;
    const Color target{std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)};
    const double now = Owner().GetEngine().RealTimeSinceStartup();
    // `m_fading` stays true once the first target is set, so it tells whether a tint has ever been
    // applied rather than whether a fade is still running.
    if (!m_fading || target != m_fadeTo) {
        // The first state shows at once; later changes fade from wherever the tint is.
        m_fadeFrom = m_fading ? graphic->tint : target;
        m_fadeTo = target;
        m_fadeStart = now;
        m_fading = true;
    }
    const float duration = std::isfinite(fadeDuration) ? fadeDuration : 0.0f;
    // Progress comes from the start time, not from summed frames: 0.05 s into a 0.1 s fade is 0.5.
    // A zero, negative or non-finite duration jumps straight to the end.
    const float t = duration > 0 ? static_cast<float>(std::clamp((now - m_fadeStart) / duration, 0.0, 1.0)) : 1.0f;
    graphic->tint = {m_fadeFrom.r + (m_fadeTo.r - m_fadeFrom.r) * t, m_fadeFrom.g + (m_fadeTo.g - m_fadeFrom.g) * t,
                     m_fadeFrom.b + (m_fadeTo.b - m_fadeFrom.b) * t, m_fadeFrom.a + (m_fadeTo.a - m_fadeFrom.a) * t};
    // Lands on the exact target, free of the rounding left by the interpolation.
    if (t >= 1) graphic->tint = m_fadeTo;
}

void Selectable::Select() {
    if (Ref<EventSystem> events = EventSystem::Current()) events->SetSelectedGameObject(Owner().Self());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    ApplyTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
    ApplyTransition();
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsInteractable()) return;
    m_pointerDown = true;
    // A press can arrive without an enter event before it; without this it would not show as
    // Pressed.
    m_pointerInside = true;
    Select();
    ApplyTransition();
}

void Selectable::OnPointerUp(PointerEventData&) {
    m_pointerDown = false;
    ApplyTransition();
}

void Selectable::OnSelect() {
    m_selected = true;
    ApplyTransition();
}

void Selectable::OnDeselect() {
    m_selected = false;
    ApplyTransition();
}

void Selectable::OnMove(AxisEventData& axis) {
    if (navigation == NavigationMode::None) return;
    if (Ref<Selectable> next = FindSelectable(axis.moveDir)) {
        // Marked used only when a neighbour was found, so a move that leads nowhere stays
        // unclaimed.
        axis.used = true;
        next->Select();
    }
}

void Selectable::OnEnable() {
    s_selectables.push_back(Id());
    if (!targetGraphic) targetGraphic = Owner().GetComponent<Graphic>();
    ApplyTransition();
}

void Selectable::OnDisable() {
    std::erase(s_selectables, Id());
    // Cleared so the widget does not come back as pressed or highlighted when enabled again.
    m_pointerDown = m_pointerInside = false;
    // Gives up the selection only if the event system still names this object, so a selection that
    // has already moved elsewhere is not wiped.
    if (m_selected)
        if (Ref<EventSystem> events = EventSystem::Current(); events && events->CurrentSelectedGameObject() == Owner().Self())
            events->SetSelectedGameObject({});
}

void Selectable::OnUpdate() { ApplyTransition(); }

// Ids that no longer resolve to a live object are left out. The list is in the order the widgets
// were enabled.
std::vector<Ref<Selectable>> Selectable::AllSelectables() {
    std::vector<Ref<Selectable>> all;
    for (ObjectId id : s_selectables)
        if (Ref<Selectable> s = Ref<Selectable>::FromId(id)) all.push_back(s);
    return all;
}

Ref<Selectable> Selectable::FindSelectable(MoveDirection direction) const {
    glm::vec2 dir{0.0f};
    switch (direction) {
        case MoveDirection::Left: dir = {-1, 0}; break;
        case MoveDirection::Right: dir = {1, 0}; break;
        case MoveDirection::Up: dir = {0, 1}; break;
        case MoveDirection::Down: dir = {0, -1}; break;
        case MoveDirection::None: return {};
    }
    const glm::vec2 from = InputDriver::ScreenCentre(Owner());
    Ref<Selectable> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (const Ref<Selectable>& other : AllSelectables()) {
        if (other.Get() == this || !other->IsInteractable() || other->navigation == NavigationMode::None) continue;
        const glm::vec2 to = InputDriver::ScreenCentre(other->Owner()) - from;
        const float along = glm::dot(dir, to);
        // Drops widgets behind or exactly beside this one. It also drops one with the same centre,
        // for which the score below would divide by zero.
        if (along <= 0) continue;
        // Favour what lies straight ahead and near: along / distance², as a pointer user expects.
        const float score = along / glm::dot(to, to);
        // Going right, a widget at (100, 0) scores 0.01 and one at (200, 0) scores 0.005, so the
        // nearer wins. One at (50, 50) also scores 0.01; on such a tie the one enabled earlier is
        // kept.
        if (score > bestScore) {
            bestScore = score;
            best = other;
        }
    }
    return best;
}

}  // namespace Vela::Engine
