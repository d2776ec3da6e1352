/*
 * Turns the object a little each update, scaled by frame time; writing _aroundType directly leaves
 * the axis unchanged until SetAroundType runs.
 */
#include "ui/layers/RotationAround.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

using namespace Vela::Engine;

void RotationAround::SetAroundType(AroundType type) {
    _aroundType = type;
    m_axis = type == AroundType::Clockwise ? glm::vec3(0, 0, -1) : glm::vec3(0, 0, 1);
}

void RotationAround::OnUpdate() {
    const float degrees = float(Owner().GetEngine().DeltaTime()) * Speed;
    Transform& transform = GetTransform();
    // Multiplying on the right turns about the object's own axis: Speed 90 over 0.1 s adds 9
    // degrees.
    transform.SetLocalRotation(transform.LocalRotation() * glm::angleAxis(glm::radians(degrees), m_axis));
}
