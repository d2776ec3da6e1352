#pragma once
// The event system of a scene set: turns this frame's pointer and key input into UI events.
//
// Each frame it casts the pointer's position through every enabled ray caster, front first
// (higher sorting order, then later drawn), and sends: enter and exit as the pointer moves
// between objects (to each object up to their common ancestor); down on press, to the hit object
// or its nearest ancestor that takes it; up to that object on release, and a click when the
// release is over the object that took the press (click count and time count double clicks,
// 0.3 s apart); initialise-potential-drag on press, begin drag once the pointer moved more than
// `pixelDragThreshold` pixels, drag while it moves, drop on what is under it at release, end
// drag; scroll; select and deselect as presses change the selection; update-selected every frame
// and move, submit and cancel from the arrow, Return and Escape keys to the selected object.
// The mouse's left button is pointer -1; touches are their finger ids.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"

namespace Vela::Engine {

class EventSystem : public Component {
public:
    static constexpr std::string_view kTypeName = "EventSystem";
    static constexpr double kDoubleClickSeconds = 0.3;

    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    // The most recently enabled event system.
    static Ref<EventSystem> Current();

    Ref<SceneObject> CurrentSelectedGameObject() const { return m_selected; }
    void SetSelectedGameObject(Ref<SceneObject> selected);

    // Every hit at `screenPoint`, front first.
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint) const;
    // The state of a pointer (null when it has none).
    const PointerEventData* PointerData(int pointerId) const;

    // The object from `object` up that takes `event`, or null.
    static Ref<SceneObject> GetEventHandler(const SceneObject* object, EventMask event);
    // Sends `event` to the handlers on `object` that take it; false when none does.
    template <class Call>
    static bool Execute(const SceneObject* object, EventMask event, Call&& call);
    // Sends `event` to the nearest object from `object` up that takes it; returns that object.
    template <class Call>
    static Ref<SceneObject> ExecuteHierarchy(const SceneObject* object, EventMask event, Call&& call);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void ProcessMouse();
    void ProcessTouches();
    // Whether `system` is still there and still holds `data`: a handler may destroy the system, or
    // disable it, which lets go of its pointers.
    static bool Holds(const Ref<EventSystem>& system, const PointerEventData& data);
    // Each returns false once `Holds` no longer does: the caller stops then, as `this` may be gone.
    bool ProcessPointer(PointerEventData& data, glm::vec2 position, bool pressed, bool released);
    // The data of a pointer, made at `position` when the pointer is new; the caller holds it while
    // its handlers run.
    std::shared_ptr<PointerEventData> Pointer(int pointerId, glm::vec2 position);
    bool ProcessPress(PointerEventData& data, bool pressed, bool released);
    bool ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, Ref<SceneObject> newEnter);
    void ProcessKeys();
    void DeselectIfSelectionChanged(const SceneObject* current);

    // Shared so that the pointer being processed outlives a handler that disables the system.
    std::map<int, std::shared_ptr<PointerEventData>> m_pointers;
    Ref<SceneObject> m_selected;
    bool m_mouseWasDown = false;
    static inline std::vector<ObjectId> s_enabled;
};

template <class Call>
bool EventSystem::Execute(const SceneObject* object, EventMask event, Call&& call) {
    if (!object) return false;
    bool handled = false;
    Ref<SceneObject> alive = object->Self();
    for (const Ref<EventHandler>& handler : object->GetComponents<EventHandler>()) {
        if (!handler || !handler->IsActiveAndEnabled() || !handler->Handles(event)) continue;
        call(*handler);
        handled = true;
        if (!alive) break;  // the handler destroyed its object
    }
    return handled;
}

template <class Call>
Ref<SceneObject> EventSystem::ExecuteHierarchy(const SceneObject* object, EventMask event, Call&& call) {
    Ref<SceneObject> target = GetEventHandler(object, event);
    if (target) Execute(target.Get(), event, call);
    return target;
}

}  // namespace Vela::Engine
