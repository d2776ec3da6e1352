#pragma once
// The pointer and key input the UI reads each frame. On a phone it comes from the platform; here
// it is injected (by tests, tools and scripted runs) and read by the event system in the next
// frame. Main thread only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Vela::Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { None, UpArrow, DownArrow, LeftArrow, RightArrow, Return, Escape, Tab, Backspace, Delete };

class Input {
public:
    // Mouse: its position in screen pixels (from the lower left), its buttons (0 left, 1 right,
    // 2 middle) and this frame's scroll.
    static glm::vec2 MousePosition();
    static bool MouseButton(int button);
    static glm::vec2 MouseScrollDelta();
    static bool MousePresent();

    // Touches of this frame.
    static const std::vector<Touch>& Touches();

    // Keys pressed this frame, and text typed this frame (UTF-8).
    static bool KeyDown(KeyCode key);
    static const std::string& TypedText();

    // Injection. Touches and mouse state hold until changed; key presses, typed text and scroll
    // last one frame (`EndFrame`, called by the engine at the end of each frame, clears them, and
    // moves Began touches to Stationary and drops Ended ones).
    static void SetMousePosition(glm::vec2 position);
    static void SetMouseButton(int button, bool down);
    static void AddScroll(glm::vec2 delta);
    static void SetTouch(Touch touch);
    static void PressKey(KeyCode key);
    static void Type(std::string text);
    static void EndFrame();
    static void Reset();
};

}  // namespace Vela::Engine
