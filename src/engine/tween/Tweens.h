#pragma once
// Making tweens: transform shortcuts and a generic form for any property with a getter and a
// setter. Every tween has a target; it ends, without its completion callback, when the target is
// destroyed. A null or destroyed target makes no tween: the error is logged and the handle is
// inert. See docs/tweens.md. Main thread only.
//
//   Tweens::To(image, [image] { return image->color; }, [image](Color c) { image->color = c; },
//              Color{1, 1, 1, 0}, 0.25f).SetEase(Ease::InQuad).OnComplete(hide);

#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace Vela::Engine {

class SceneObject;

namespace Tweens {

// World position, local position, local scale.
Tween MoveTo(Ref<SceneObject> object, glm::vec3 to, float seconds);
Tween LocalMoveTo(Ref<SceneObject> object, glm::vec3 to, float seconds);
Tween ScaleTo(Ref<SceneObject> object, glm::vec3 to, float seconds);
// World (RotateTo) or local rotation, the short way round; Euler angles in degrees.
Tween RotateTo(Ref<SceneObject> object, glm::vec3 eulerDegrees, float seconds);
Tween RotateTo(Ref<SceneObject> object, glm::quat to, float seconds);
Tween LocalRotateTo(Ref<SceneObject> object, glm::vec3 eulerDegrees, float seconds);
Tween LocalRotateTo(Ref<SceneObject> object, glm::quat to, float seconds);

// Any value of these kinds, read once when the tween starts and written every step.
Tween To(Ref<Object> target, std::function<float()> get, std::function<void(float)> set, float to,
         float seconds);
Tween To(Ref<Object> target, std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 to,
         float seconds);
Tween To(Ref<Object> target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 to,
         float seconds);
Tween To(Ref<Object> target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 to,
         float seconds);
Tween To(Ref<Object> target, std::function<Color()> get, std::function<void(Color)> set, Color to,
         float seconds);

// An empty timeline; see `Sequence`.
Vela::Engine::Sequence Sequence();

}  // namespace Tweens
}  // namespace Vela::Engine
