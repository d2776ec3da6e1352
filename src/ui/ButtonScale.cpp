/*
 * Sets the whole local scale on start, press and release, replacing any other scale the object
 * had.
 */
#include "ui/ButtonScale.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

using namespace Vela::Engine;

// The mask names both events handled below.
ButtonScale::ButtonScale() : EventHandler(kPointerDown | kPointerUp) {}

void ButtonScale::OnStart() {
    GetTransform().SetLocalScale(glm::vec3(1.0f));
}

void ButtonScale::OnPointerDown(PointerEventData&) {
    GetTransform().SetLocalScale(glm::vec3(zoomScale));
}

void ButtonScale::OnPointerUp(PointerEventData&) {
    GetTransform().SetLocalScale(glm::vec3(1.0f));
}
