/*
 * Wraps a transform property or a caller's getter and setter in a track and hands it to the
 * engine's tween runner, which gives back the handle. Value tweens pass through StartValue and
 * rotations through StartRotation; both end in Start, which checks the thread and the target. No
 * property is read or written here: the track calls its getter when the tween begins, so the start
 * value is the one at that moment, not at creation.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenRunner.h"

namespace Vela::Engine::Tweens {
namespace {

// With a dead target the track is destroyed on return, along with the getter, the setter and what
// they captured.
Tween Start(Ref<Object> target, std::unique_ptr<TweenTrack> track, float seconds) {
    VELA_ASSERT_MAIN_THREAD();
    if (!target) {
        Log::Error("tween not made: its target is null or destroyed");
        return {};
    }
    // The runner gets the target's id and files the tween under it, which is how destroying the
    // target finds the tween.
    return Tween(Engine::Instance().Tweening().Add(target.Id(), std::move(track), seconds));
}

// Callers name T themselves, since it can't be deduced from a lambda. ValueTrack needs a Lerp
// overload for T and, for relative ends, an operator+.
template <class T>
Tween StartValue(Ref<Object> target, std::function<T()> get, std::function<void(T)> set, T to,
                 float seconds) {
    return Start(target, std::make_unique<ValueTrack<T>>(std::move(get), std::move(set), to), seconds);
}

// One flag picks the space for both reading and writing; mixing them would make the object jump
// under a rotated parent.
Tween StartRotation(Ref<SceneObject> object, glm::quat to, float seconds, bool local) {
    auto get = [object, local] {
        const Transform& t = object->GetTransform();
        return local ? t.LocalRotation() : t.Rotation();
    };
    auto set = [object, local](glm::quat q) {
        Transform& t = object->GetTransform();
        local ? t.SetLocalRotation(q) : t.SetRotation(q);
    };
    // The track writes its end unchanged at progress 1 and multiplies the start by it when
    // relative, so it must have unit length: (2, 0, 0, 0) becomes (1, 0, 0, 0).
    return Start(object, std::make_unique<RotationTrack>(get, set, glm::normalize(to)), seconds);
}

}  // namespace

Tween MoveTo(Ref<SceneObject> object, glm::vec3 to, float seconds) {
    return StartValue<glm::vec3>(
        object, [object] { return object->GetTransform().Position(); },
        [object](glm::vec3 p) { object->GetTransform().SetPosition(p); }, to, seconds);
}

Tween LocalMoveTo(Ref<SceneObject> object, glm::vec3 to, float seconds) {
    return StartValue<glm::vec3>(
        object, [object] { return object->GetTransform().LocalPosition(); },
        [object](glm::vec3 p) { object->GetTransform().SetLocalPosition(p); }, to, seconds);
}

// A relative end is added to the start scale, not multiplied: a start of 2 with `to` 0.5 ends at
// 2.5.
Tween ScaleTo(Ref<SceneObject> object, glm::vec3 to, float seconds) {
    return StartValue<glm::vec3>(
        object, [object] { return object->GetTransform().LocalScale(); },
        [object](glm::vec3 s) { object->GetTransform().SetLocalScale(s); }, to, seconds);
}

// Only the orientation survives the conversion, not the number of turns: 270 degrees about one
// axis from no rotation turns 90 degrees the other way.
Tween RotateTo(Ref<SceneObject> object, glm::vec3 eulerDegrees, float seconds) {
    return StartRotation(object, Transform::EulerToQuat(eulerDegrees), seconds, false);
}

Tween RotateTo(Ref<SceneObject> object, glm::quat to, float seconds) {
    return StartRotation(object, to, seconds, false);
}

Tween LocalRotateTo(Ref<SceneObject> object, glm::vec3 eulerDegrees, float seconds) {
    return StartRotation(object, Transform::EulerToQuat(eulerDegrees), seconds, true);
}

Tween LocalRotateTo(Ref<SceneObject> object, glm::quat to, float seconds) {
    return StartRotation(object, to, seconds, true);
}

Tween To(Ref<Object> target, std::function<float()> get, std::function<void(float)> set, float to,
         float seconds) {
    return StartValue<float>(target, std::move(get), std::move(set), to, seconds);
}

Tween To(Ref<Object> target, std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 to,
         float seconds) {
    return StartValue<glm::vec2>(target, std::move(get), std::move(set), to, seconds);
}

Tween To(Ref<Object> target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 to,
         float seconds) {
    return StartValue<glm::vec3>(target, std::move(get), std::move(set), to, seconds);
}

Tween To(Ref<Object> target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 to,
         float seconds) {
    return StartValue<glm::vec4>(target, std::move(get), std::move(set), to, seconds);
}

Tween To(Ref<Object> target, std::function<Color()> get, std::function<void(Color)> set, Color to,
         float seconds) {
    return StartValue<Color>(target, std::move(get), std::move(set), to, seconds);
}

// A sequence has no target of its own, so it bypasses Start. The return type is qualified because
// the plain name means this function here.
Vela::Engine::Sequence Sequence() {
    VELA_ASSERT_MAIN_THREAD();
    return Vela::Engine::Sequence(Engine::Instance().Tweening().AddSequence());
}

}  // namespace Vela::Engine::Tweens
