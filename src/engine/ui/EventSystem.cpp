/*
 * Turns polled mouse, touch and key state into handler calls on scene objects. OnUpdate runs
 * touches, then the mouse, then keys; each pointer goes through ProcessPointer, which casts a ray,
 * handles press and release, then hover, then drag. What must last between frames sits in one
 * PointerEventData per pointer id, plus the selected object and the last mouse button state.
 * Handlers can run arbitrary code, so the steps check that the system still holds the pointer
 * before they touch a member again, and pass false up to stop the frame's work.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {

// Searches from the back, where OnEnable appends, and passes over ids that no longer resolve to a
// live system. Null when none is left.
Ref<EventSystem> EventSystem::Current() {
    for (auto it = s_enabled.rbegin(); it != s_enabled.rend(); ++it)
        if (Ref<EventSystem> system = Ref<EventSystem>::FromId(*it)) return system;
    return {};
}

void EventSystem::OnEnable() { s_enabled.push_back(Id()); }

void EventSystem::OnDisable() {
    std::erase(s_enabled, Id());
    // A disabled event system lets go of everything it holds, as a lifted finger would.
    // Taken out first: an exit handler may enable or disable the system again.
    const std::map<int, std::shared_ptr<PointerEventData>> released = std::exchange(m_pointers, {});
    // An empty target sends exit to everything hovered. As the map is already empty, Holds now
    // fails for these pointers, which stops any processing that was under way when the system was
    // disabled.
    for (const auto& [id, data] : released) HandleEnterExit(*data, {});
}

void EventSystem::SetSelectedGameObject(Ref<SceneObject> selected) {
    // Choosing the selected object again sends nothing. The new selection is stored before the
    // handlers run, so they already see it, and one that selects the same object again returns
    // here.
    if (selected == m_selected) return;
    Ref<SceneObject> old = m_selected;
    m_selected = selected;
    Execute(old.Get(), kDeselect, [](EventHandler& h) { h.OnDeselect(); });
    Execute(selected.Get(), kSelect, [](EventHandler& h) { h.OnSelect(); });
}

// A disabled or inactive handler does not stop the climb: the search goes on to the parent.
Ref<SceneObject> EventSystem::GetEventHandler(const SceneObject* object, EventMask event) {
    for (Ref<SceneObject> at = object ? object->Self() : Ref<SceneObject>(); at; at = at->Parent())
        for (const Ref<EventHandler>& handler : at->GetComponents<EventHandler>())
            if (handler->IsActiveAndEnabled() && handler->Handles(event)) return at;
    return {};
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint) const {
    std::vector<RaycastResult> results;
    // A NaN or infinite position hits nothing.
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return results;
    for (const Ref<Raycaster>& raycaster : Owner().GetEngine().Ui().Raycasters())
        if (raycaster->IsActiveAndEnabled()) raycaster->Raycast(screenPoint, results);
    // Front first: higher sorting orders, then what is drawn later, then what is nearer.
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Each key counts only when the ones before it tie: order 5, depth 0 comes before order 2,
        // depth 9. The sort is stable, so full ties keep the order in which the ray casters added
        // them.
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.distance < b.distance;
    });
    return results;
}

const PointerEventData* EventSystem::PointerData(int pointerId) const {
    auto found = m_pointers.find(pointerId);
    return found == m_pointers.end() ? nullptr : found->second.get();
}

bool EventSystem::Holds(const Ref<EventSystem>& system, const PointerEventData& data) {
    const EventSystem* alive = system.Get();
    if (!alive) return false;
    auto found = alive->m_pointers.find(data.pointerId);
    // Compares the address as well as the id: a system disabled and enabled again may hold new
    // data under the same pointer id, and the old event must still stop.
    return found != alive->m_pointers.end() && found->second.get() == &data;
}

void EventSystem::OnUpdate() {
    // Only the current event system reads input, so two scenes' systems do not both answer.
    if (Current() != Ref<EventSystem>(this)) return;
    Ref<EventSystem> alive(this);
    // A handler may destroy or disable this system, or enable another one: then it reads no more.
    const auto current = [&] { return alive && Current() == alive; };
    // Touches need no check before them, as no handler has run yet. The later steps do, since any
    // handler may have changed which system is current.
    ProcessTouches();
    if (current()) ProcessMouse();
    if (current()) ProcessKeys();
}

std::shared_ptr<PointerEventData> EventSystem::Pointer(int pointerId, glm::vec2 position) {
    std::shared_ptr<PointerEventData>& slot = m_pointers[pointerId];
    if (!slot) {
        slot = std::make_shared<PointerEventData>();
        // Starting at the current position makes the first delta zero rather than a jump from the
        // origin.
        slot->position = position;
    }
    slot->pointerId = pointerId;
    return slot;
}

void EventSystem::ProcessMouse() {
    if (!Input::MousePresent()) return;
    const bool down = Input::MouseButton(0);
    // Press and release are the changes against the last state read. Up, down, down, up over four
    // frames gives a press in the second and a release in the fourth. The state is stored before
    // any handler runs.
    const bool pressed = down && !m_mouseWasDown;
    const bool released = !down && m_mouseWasDown;
    m_mouseWasDown = down;
    const std::shared_ptr<PointerEventData> held = Pointer(-1, Input::MousePosition());
    PointerEventData& data = *held;
    data.scrollDelta = Input::MouseScrollDelta();
    // On false this system may be destroyed, so nothing after it may run.
    if (!ProcessPointer(data, Input::MousePosition(), pressed, released)) return;
    if (data.scrollDelta != glm::vec2(0.0f)) {
        const SceneObject* current = data.pointerCurrentRaycast.gameObject.Get();
        ExecuteHierarchy(current, kScroll, [&](EventHandler& h) { h.OnScroll(data); });
    }
}

void EventSystem::ProcessTouches() {
    Ref<EventSystem> self(this);
    // Walks a copy of the touch list, so the loop does not depend on the list staying unchanged
    // while handlers run.
    for (const Touch& touch : std::vector<Touch>(Input::Touches())) {
        const std::shared_ptr<PointerEventData> held = Pointer(touch.fingerId, touch.position);
        PointerEventData& data = *held;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        if (!ProcessPointer(data, touch.position, touch.phase == TouchPhase::Began, released)) return;
        if (released) {
            // A lifted finger hovers over nothing, so its objects get their exit before its data
            // is dropped. The mouse's entry stays in the map between frames.
            HandleEnterExit(data, {});
            if (!Holds(self, data)) return;
            m_pointers.erase(touch.fingerId);
        }
    }
}

bool EventSystem::ProcessPointer(PointerEventData& data, glm::vec2 position, bool pressed, bool released) {
    Ref<EventSystem> self(this);
    // Must come before the position is overwritten, as it measures the move since the last one.
    data.delta = position - data.position;
    data.position = position;
    const std::vector<RaycastResult> hits = RaycastAll(position);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    if (!ProcessPress(data, pressed, released)) return false;
    // Hover is not updated on the release frame: the mouse catches up on its next update, and
    // ProcessTouches sends a touch its exits.
    if (released) return true;
    HandleEnterExit(data, data.pointerCurrentRaycast.gameObject);
    // HandleEnterExit reports nothing back, so its handlers' effects are checked here before the
    // drag step.
    return Holds(self, data) && ProcessDrag(data);
}

bool EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
    // Handlers may destroy what was hit or this system, or disable it: each step looks again.
    Ref<EventSystem> self(this);
    const auto going = [&] { return Holds(self, data); };
    const Ref<SceneObject> current = data.pointerCurrentRaycast.gameObject;
    if (pressed) {
        data.eligibleForClick = true;
        // With a zero delta ProcessDrag returns at once, so a drag cannot begin on the frame of
        // the press.
        data.delta = glm::vec2(0.0f);
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        DeselectIfSelectionChanged(current.Get());
        if (!going()) return false;
        // Enter goes out before down, which matters for a touch, as it has hovered over nothing
        // until now. The later call in ProcessPointer then finds the same object entered and sends
        // nothing.
        HandleEnterExit(data, current);
        if (!going()) return false;
        Ref<SceneObject> pressedObject =
            ExecuteHierarchy(current.Get(), kPointerDown, [&](EventHandler& h) { h.OnPointerDown(data); });
        if (!going()) return false;
        // An object that takes clicks but not pointer-down can still be pressed, and so clicked.
        if (!pressedObject) pressedObject = GetEventHandler(current.Get(), kPointerClick);
        const double now = Owner().GetEngine().RealTimeSinceStartup();
        // Counted at the press, against the time of the previous press. Presses on one object at
        // 10.0, 10.2 and 10.6 s count 1, 2 and 1, as the last gap of 0.4 s is too long.
        if (pressedObject && pressedObject == data.lastPress && now - data.clickTime < kDoubleClickSeconds) ++data.clickCount;
        else data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = pressedObject;
        data.lastPress = pressedObject;
        data.rawPointerPress = current;
        // The drag target is fixed here for the whole gesture, whatever the pointer passes over
        // later.
        data.pointerDrag = GetEventHandler(current.Get(), kDrag);
        Execute(data.pointerDrag.Get(), kInitializePotentialDrag, [&](EventHandler& h) { h.OnInitializePotentialDrag(data); });
        if (!going()) return false;
    }
    if (released) {
        Execute(data.pointerPress.Get(), kPointerUp, [&](EventHandler& h) { h.OnPointerUp(data); });
        if (!going()) return false;
        Ref<SceneObject> clickHandler = GetEventHandler(current.Get(), kPointerClick);
        // The click needs the release to resolve to the object that took the press. That object is
        // tested again because its pointer-up handler may have destroyed it. A drag clears
        // eligibility only when it ends another object's press, so an object that is both pressed
        // and dragged is still clicked when released over itself, and no drop is sent then.
        if (data.pointerPress && data.pointerPress == clickHandler && data.eligibleForClick) {
            Execute(data.pointerPress.Get(), kPointerClick, [&](EventHandler& h) { h.OnPointerClick(data); });
        } else if (data.pointerDrag && data.dragging) {
            ExecuteHierarchy(current.Get(), kDrop, [&](EventHandler& h) { h.OnDrop(data); });
        }
        if (!going()) return false;
        data.eligibleForClick = false;
        data.pointerPress = {};
        data.rawPointerPress = {};
        // End-drag follows the drop, so the drag target and the dragging flag stay set until both
        // have been sent.
        if (data.pointerDrag && data.dragging) {
            Execute(data.pointerDrag.Get(), kEndDrag, [&](EventHandler& h) { h.OnEndDrag(data); });
            if (!going()) return false;
        }
        data.dragging = false;
        data.pointerDrag = {};
    }
    return true;
}

bool EventSystem::ProcessDrag(PointerEventData& data) {
    if (!data.pointerDrag || data.delta == glm::vec2(0.0f)) return true;
    Ref<EventSystem> self(this);
    if (!data.dragging) {
        const glm::vec2 moved = data.position - data.pressPosition;
        const float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
        // Compares squared lengths, which saves a root. With a threshold of 10, a move of (6, 7)
        // gives 85 < 100 and waits, while (6, 8) gives 100 and begins the drag. A negative
        // threshold counts as 0.
        if (data.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return true;
        Execute(data.pointerDrag.Get(), kBeginDrag, [&](EventHandler& h) { h.OnBeginDrag(data); });
        if (!Holds(self, data)) return false;
        // Set after the begin handlers, which therefore still see `dragging` as false.
        data.dragging = true;
    }
    // A drag ends the press of another object: it will not be clicked.
    if (data.pointerPress != data.pointerDrag) {
        Execute(data.pointerPress.Get(), kPointerUp, [&](EventHandler& h) { h.OnPointerUp(data); });
        if (!Holds(self, data)) return false;
        data.eligibleForClick = false;
        data.pointerPress = {};
        data.rawPointerPress = {};
    }
    Execute(data.pointerDrag.Get(), kDrag, [&](EventHandler& h) { h.OnDrag(data); });
    return Holds(self, data);
}

void EventSystem::HandleEnterExit(PointerEventData& data, Ref<SceneObject> newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // Walks a copy, because an exit handler that disables the system comes back into this
        // function and clears the list. This loop uses only `data`, which the caller keeps alive.
        for (const Ref<SceneObject>& hovered : std::vector<Ref<SceneObject>>(data.hovered))
            Execute(hovered.Get(), kPointerExit, [&](EventHandler& h) { h.OnPointerExit(data); });
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = {};
            return;
        }
    }
    if (data.pointerEnter == newEnter) return;
    // The nearest object that both have above them (or are) takes neither exit nor enter.
    Ref<SceneObject> common = data.pointerEnter;
    while (common && !newEnter->GetTransform().IsChildOf(common->GetTransform())) common = common->Parent();
    // Both chains are taken before any handler runs: a handler may destroy an object on them (an
    // ancestor, and its subtree with it), which then has no parent to ask for.
    std::vector<Ref<SceneObject>> exits, enters;
    // Moving between two buttons of one panel exits the first and enters the second, and the panel
    // hears nothing. With no common ancestor both chains run up to their roots. Exits and enters
    // alike go from the inner object outwards.
    for (Ref<SceneObject> t = data.pointerEnter; t && t != common; t = t->Parent()) exits.push_back(t);
    for (Ref<SceneObject> t = newEnter; t && t != common; t = t->Parent()) enters.push_back(t);
    Ref<EventSystem> self(this);
    for (const Ref<SceneObject>& t : exits) {
        Execute(t.Get(), kPointerExit, [&](EventHandler& h) { h.OnPointerExit(data); });
        if (!Holds(self, data)) return;
        std::erase(data.hovered, t);
    }
    // Switched between the two loops: exit handlers still find the old object in `pointerEnter`,
    // enter handlers the new one.
    data.pointerEnter = newEnter;
    for (const Ref<SceneObject>& t : enters) {
        Execute(t.Get(), kPointerEnter, [&](EventHandler& h) { h.OnPointerEnter(data); });
        if (!Holds(self, data)) return;
        data.hovered.push_back(t);
    }
}

void EventSystem::DeselectIfSelectionChanged(const SceneObject* current) {
    Ref<SceneObject> selectable = GetEventHandler(current, kSelect);
    // Pressing a child of the selected object keeps the selection, since the search climbs to the
    // same object. This step only clears; it does not select what was pressed.
    if (selectable != m_selected) SetSelectedGameObject({});
}

void EventSystem::ProcessKeys() {
    SceneObject* selected = m_selected.Get();
    if (!selected) return;
    // A handler may destroy this system: `self` is looked at before each use of a member.
    Ref<EventSystem> self(this);
    Execute(selected, kUpdateSelected, [](EventHandler& h) { h.OnUpdateSelected(); });
    // The update handlers may have cleared the selection or turned navigation off, so both are
    // read only now.
    if (!self || !sendNavigationEvents || !m_selected) return;
    struct KeyMove {
        KeyCode key;
        MoveDirection direction;
    };
    // Each key is sent on its own to whatever is selected by then. With Left and Up pressed in one
    // frame, Left goes first, and Up goes to the object that Left's handler moved the selection
    // to.
    for (const KeyMove& move : {KeyMove{KeyCode::LeftArrow, MoveDirection::Left}, KeyMove{KeyCode::UpArrow, MoveDirection::Up},
                                KeyMove{KeyCode::RightArrow, MoveDirection::Right}, KeyMove{KeyCode::DownArrow, MoveDirection::Down}}) {
        if (!Input::KeyDown(move.key) || !m_selected) continue;
        AxisEventData axis{move.direction};
        Execute(m_selected.Get(), kMove, [&](EventHandler& h) { h.OnMove(axis); });
        if (!self) return;
    }
    if (Input::KeyDown(KeyCode::Return) && m_selected) Execute(m_selected.Get(), kSubmit, [](EventHandler& h) { h.OnSubmit(); });
    if (!self) return;
    // Looked at after submit, so a submit handler that clears the selection also keeps cancel from
    // being sent.
    if (Input::KeyDown(KeyCode::Escape) && m_selected) Execute(m_selected.Get(), kCancel, [](EventHandler& h) { h.OnCancel(); });
}

}  // namespace Vela::Engine
