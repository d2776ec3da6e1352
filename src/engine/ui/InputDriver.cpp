/*
 * Turns gestures into changes of the static input state, each followed by an engine step in which
 * the UI reads them. One-frame input such as keys, text and scroll must be set before the step,
 * since it is cleared at the frame's end. A gesture runs all its frames before it returns, while a
 * mouse position it set stays in place afterwards.
 */
#include "engine/ui/InputDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine {

// A zero, negative, infinite or NaN length falls back to a sixtieth of a second, so the division
// in LongPress has a positive divisor.
InputDriver::InputDriver(Engine& engine, double frameSeconds)
    : m_engine(engine), m_frameSeconds(frameSeconds > 0 && std::isfinite(frameSeconds) ? frameSeconds : 1.0 / 60.0) {}

glm::vec2 InputDriver::ScreenCentre(const SceneObject& object) {
    Ref<RectTransform> rect = object.GetComponent<RectTransform>();
    if (!rect) return glm::vec2(object.GetTransform().Position());
    const auto corners = rect->WorldCorners();
    // World space of a camera's canvas is its viewport; the screen point adds the viewport's origin.
    return (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f + ViewportOrigin(Canvas::CameraOf(object));
}

void InputDriver::Frame() { m_engine.Step(m_frameSeconds); }

void InputDriver::ClickAt(glm::vec2 point) {
    Input::SetMousePosition(point);
    Input::SetMouseButton(0, true);
    Frame();
    Input::SetMouseButton(0, false);
    Frame();
}

void InputDriver::ClickOn(const SceneObject& object) { ClickAt(ScreenCentre(object)); }

void InputDriver::DoubleClickAt(glm::vec2 point) {
    ClickAt(point);
    ClickAt(point);
}

void InputDriver::DragAlong(const std::vector<glm::vec2>& path, int frames, int fingerId) {
    if (path.empty()) return;
    frames = std::max(frames, 1);
    Input::SetTouch({fingerId, path.front(), TouchPhase::Began});
    Frame();
    // Even steps along the path's segments, by length.
    std::vector<float> lengths{0.0f};
    // Running totals: (0, 0), (30, 0), (30, 10) gives 0, 30, 40. Over 4 frames the touch is then
    // 10, 20, 30 and 40 along, that is at (10, 0), (20, 0), (30, 0) and (30, 10).
    for (size_t i = 1; i < path.size(); ++i) lengths.push_back(lengths.back() + glm::distance(path[i - 1], path[i]));
    auto pointAt = [&](float along) {
        for (size_t i = 1; i < path.size(); ++i) {
            if (along > lengths[i] && i + 1 < path.size()) continue;
            const float span = lengths[i] - lengths[i - 1];
            // A segment of no length would divide by zero, so it yields its end point.
            const float t = span > 0 ? std::clamp((along - lengths[i - 1]) / span, 0.0f, 1.0f) : 1.0f;
            return path[i - 1] + (path[i] - path[i - 1]) * t;
        }
        return path.back();
    };
    for (int f = 1; f <= frames; ++f) {
        Input::SetTouch({fingerId, pointAt(lengths.back() * float(f) / float(frames)), TouchPhase::Moved});
        Frame();
    }
    Input::SetTouch({fingerId, path.back(), TouchPhase::Ended});
    Frame();
}

void InputDriver::LongPress(glm::vec2 point, double seconds, int fingerId) {
    Input::SetTouch({fingerId, point, TouchPhase::Began});
    Frame();
    // Rounded up to whole frames: 0.04 s at 60 frames a second is 2.4, hence 3 frames between the
    // first and the lifting one.
    const int frames = static_cast<int>(std::ceil(std::clamp(seconds, 0.0, 3600.0) / m_frameSeconds));
    for (int f = 0; f < frames; ++f) Frame();
    Input::SetTouch({fingerId, point, TouchPhase::Ended});
    Frame();
}

void InputDriver::Scroll(glm::vec2 point, glm::vec2 delta) {
    Input::SetMousePosition(point);
    Input::AddScroll(delta);
    Frame();
}

void InputDriver::PressKey(KeyCode key) {
    Input::PressKey(key);
    Frame();
}

void InputDriver::TypeText(std::string text) {
    Input::Type(std::move(text));
    Frame();
}

}  // namespace Vela::Engine
