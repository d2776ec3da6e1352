#pragma once
// Spins its object about its local z axis at `Speed` degrees a second: clockwise (as seen from the
// front, about −z) or anticlockwise.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

// Registered under the names "顺时针" (clockwise) and "逆时针" (anticlockwise).
enum class AroundType { Clockwise = 0, Anticlockwise = 1 };

class RotationAround : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "RotationAround";

    float Speed = 10;
    AroundType _aroundType = AroundType::Clockwise;

    AroundType GetAroundType() const { return _aroundType; }
    void SetAroundType(AroundType type);
    glm::vec3 Axis() const { return m_axis; }

    void OnStart() override { SetAroundType(_aroundType); }
    void OnUpdate() override;

private:
    glm::vec3 m_axis{0, 0, -1};
};
