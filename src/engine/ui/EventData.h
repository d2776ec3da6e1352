#pragma once
// What UI event handlers receive, and the components that handle events.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Vela::Engine {

class SceneObject;

// One hit of a ray cast, front first.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<Component> module;  // the ray caster that found it
    int sortingOrder = 0;
    int depth = 0;          // drawing order within its canvas; higher is in front
    float distance = 0;     // for 3D hits
    glm::vec2 screenPosition{0.0f};
    bool IsValid() const { return static_cast<bool>(gameObject); }
};

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
    // Handed to script handlers by value (a table of these fields).
    static constexpr std::string_view kTypeName = "PointerEventData";
    static constexpr bool kValueStruct = true;

    int pointerId = -1;  // -1, -2, -3: mouse buttons; 0 and up: touches
    PointerButton button = PointerButton::Left;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};
    Ref<SceneObject> pointerEnter;     // the object under the pointer that took enter
    Ref<SceneObject> pointerPress;     // the object that took the press
    Ref<SceneObject> rawPointerPress;  // what was hit when pressed
    Ref<SceneObject> pointerDrag;      // the object that takes drag events
    Ref<SceneObject> lastPress;
    std::vector<Ref<SceneObject>> hovered;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    int clickCount = 0;
    double clickTime = -1;  // unscaled time of the last click
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    bool used = false;
};

// Navigation keys for the selected object.
enum class MoveDirection { Left, Up, Right, Down, None };

struct AxisEventData {
    MoveDirection moveDir = MoveDirection::None;
    bool used = false;
};

// The events a handler takes.
enum EventMask : std::uint32_t {
    kPointerEnter = 1u << 0,
    kPointerExit = 1u << 1,
    kPointerDown = 1u << 2,
    kPointerUp = 1u << 3,
    kPointerClick = 1u << 4,
    kInitializePotentialDrag = 1u << 5,
    kBeginDrag = 1u << 6,
    kDrag = 1u << 7,
    kEndDrag = 1u << 8,
    kDrop = 1u << 9,
    kScroll = 1u << 10,
    kSelect = 1u << 11,
    kDeselect = 1u << 12,
    kUpdateSelected = 1u << 13,
    kMove = 1u << 14,
    kSubmit = 1u << 15,
    kCancel = 1u << 16,
};

// A component that takes UI events. A type says in its constructor which events it takes; an
// event goes to the handlers on the hit object, or else on its nearest ancestor that takes it.
class EventHandler : public Component {
public:
    static constexpr std::string_view kTypeName = "EventHandler";

    explicit EventHandler(std::uint32_t handles = 0) : m_handles(handles) {}
    bool Handles(EventMask event) const { return (m_handles & event) != 0; }

    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnInitializePotentialDrag(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnDrop(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    virtual void OnUpdateSelected() {}
    virtual void OnMove(AxisEventData&) {}
    virtual void OnSubmit() {}
    virtual void OnCancel() {}

protected:
    void SetHandles(std::uint32_t handles) { m_handles = handles; }

private:
    std::uint32_t m_handles;
};

}  // namespace Vela::Engine
