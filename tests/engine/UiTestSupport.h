#pragma once
// What the UI tests share: a rectangle placed by its lower-left corner, in its parent's (or, on a
// root canvas of scale 1, the screen's) pixels.

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vela::Engine::Testing {

inline Ref<SceneObject> PlaceRect(Ref<SceneObject> parent, const std::string& name, glm::vec2 at, glm::vec2 size) {
    Ref<SceneObject> object = SceneObject::Create(name, parent);
    Ref<RectTransform> rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition(at);
    rect->SetSizeDelta(size);
    return object;
}

}  // namespace Vela::Engine::Testing
