#pragma once
// Input for tests and scripted runs: presses, clicks, drags, long presses, scrolls and keys at
// screen positions, each played on the engine's clock a frame at a time (on the virtual clock the
// driver advances it). The event system sees the input in the frames the driver runs.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Input.h"

namespace Vela::Engine {

class Engine;
class SceneObject;

class InputDriver {
public:
    explicit InputDriver(Engine& engine, double frameSeconds = 1.0 / 60.0);

    // The centre of the object's rectangle on the screen (its canvas's camera considered).
    static glm::vec2 ScreenCentre(const SceneObject& object);

    // The mouse: a press in one frame and a release in the next.
    void ClickAt(glm::vec2 point);
    void ClickOn(const SceneObject& object);
    void DoubleClickAt(glm::vec2 point);
    // A touch that goes down at the first point, moves through the path over `frames` frames and
    // lifts at the last point.
    void DragAlong(const std::vector<glm::vec2>& path, int frames, int fingerId = 0);
    // A touch held still for `seconds`, then lifted.
    void LongPress(glm::vec2 point, double seconds, int fingerId = 0);
    // The mouse wheel over a point.
    void Scroll(glm::vec2 point, glm::vec2 delta);
    void PressKey(KeyCode key);
    void TypeText(std::string text);
    // One frame with nothing new.
    void Frame();

private:
    Engine& m_engine;
    double m_frameSeconds;
};

}  // namespace Vela::Engine
