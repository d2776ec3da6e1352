/*
 * Holds the pointer and key state in one static object that injection writes and the UI reads.
 * Setters drop positions that are not finite and buttons outside 0 to 2, so readers meet neither.
 * EndFrame separates what lasts one frame from what holds until changed, and so has to run after
 * the frame's readers.
 */
#include "engine/ui/Input.h"

#include <algorithm>
#include <cmath>

namespace Vela::Engine {
namespace {

struct InputState {
    glm::vec2 mouse{-1.0f, -1.0f};
    bool mousePresent = false;
    bool buttons[3] = {false, false, false};
    glm::vec2 scroll{0.0f};
    std::vector<Touch> touches;
    std::set<KeyCode> keys;
    std::string typed;
};

// Main-thread state, like the engine's.
InputState& State() {
    static InputState state;
    return state;
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

glm::vec2 Input::MousePosition() { return State().mouse; }
bool Input::MouseButton(int button) { return button >= 0 && button < 3 && State().buttons[button]; }
glm::vec2 Input::MouseScrollDelta() { return State().scroll; }
bool Input::MousePresent() { return State().mousePresent; }
const std::vector<Touch>& Input::Touches() { return State().touches; }
bool Input::KeyDown(KeyCode key) { return State().keys.count(key) > 0; }
const std::string& Input::TypedText() { return State().typed; }

void Input::SetMousePosition(glm::vec2 position) {
    if (!Finite(position)) return;
    State().mouse = position;
    State().mousePresent = true;
}

void Input::SetMouseButton(int button, bool down) {
    if (button < 0 || button >= 3) return;
    State().buttons[button] = down;
    // A button alone makes the mouse present, even while its position is still the initial (-1,
    // -1).
    State().mousePresent = true;
}

void Input::AddScroll(glm::vec2 delta) {
    if (Finite(delta)) State().scroll += delta;
}

void Input::SetTouch(Touch touch) {
    if (!Finite(touch.position)) return;
    auto& touches = State().touches;
    // One entry per finger: a second call before the frame runs replaces the first, so Began
    // followed by Ended leaves only Ended to be read.
    auto found = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    if (found != touches.end()) *found = touch;
    else touches.push_back(touch);
}

void Input::PressKey(KeyCode key) { State().keys.insert(key); }
void Input::Type(std::string text) { State().typed += std::move(text); }

void Input::EndFrame() {
    InputState& s = State();
    s.scroll = glm::vec2(0.0f);
    s.keys.clear();
    s.typed.clear();
    // Finished touches go first; the rest turn Stationary below, so a held finger reports Began
    // for one frame only.
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : s.touches)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
}

void Input::Reset() { State() = InputState{}; }

}  // namespace Vela::Engine
