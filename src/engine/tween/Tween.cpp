/*
 * Turns calls on a handle into changes of the state its runner keeps. Each call looks the id up
 * afresh, so a handle whose tween has ended changes nothing. The setters write fields that the
 * runner reads while stepping; Kill and the sequence calls go to the runner, which does its own
 * lookup.
 */
#include "engine/tween/Tween.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/tween/TweenRunner.h"

namespace Vela::Engine {
namespace {

// A handle that outlived its engine names nothing.
TweenRunner* Runner() {
    VELA_ASSERT_MAIN_THREAD();
    Engine* engine = Engine::Current();
    return engine ? &engine->Tweening() : nullptr;
}

TweenRunner::State* Find(TweenId id) {
    TweenRunner* runner = Runner();
    return runner ? runner->Find(id) : nullptr;
}

// Options that shape a sequence's timeline are fixed once the tween is in it.
TweenRunner::State* FindShapeable(TweenId id) {
    // AddToSequence reads a child's span once to place it and lengthen the sequence, so a later
    // change of delay or loops would no longer match the timeline.
    TweenRunner::State* s = Find(id);
    if (s && s->parent != TweenRunner::kNone)
        throw std::logic_error("a tween's delay and loops are set before it is added to a sequence");
    return s;
}

}  // namespace

bool Tween::IsActive() const {
    return Find(m_id) != nullptr;
}

bool Tween::IsPlaying() const {
    const TweenRunner::State* s = Find(m_id);
    return s && !s->paused;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* s = Find(m_id)) s->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    // A negative delay, or one that is not a number, becomes 0.
    if (auto* s = FindShapeable(m_id); s && !s->started) s->delay = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* s = FindShapeable(m_id)) {
        // -1 stands for endless: -5 becomes -1, 0 becomes 1 and 3 stays 3.
        s->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    // The flag is handed to the track once, when it begins, so a later change would have no
    // effect.
    if (auto* s = Find(m_id); s && !s->started) s->relative = relative;
    return *this;
}

Tween& Tween::SetUpdateMode(UpdateMode mode) {
    if (auto* s = Find(m_id)) s->mode = mode;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* s = Find(m_id)) s->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto* s = Find(m_id)) s->onUpdate = std::move(callback);
    return *this;
}

void Tween::Pause() {
    // The runner stops adding time to the position, so Play resumes from the same point.
    if (auto* s = Find(m_id)) s->paused = true;
}

void Tween::Play() {
    if (auto* s = Find(m_id)) s->paused = false;
}

void Tween::Kill(bool complete) {
    if (TweenRunner* runner = Runner()) runner->Kill(m_id, complete);
}

Sequence& Sequence::Append(Tween tween) {
    if (TweenRunner* runner = Runner()) runner->AddToSequence(m_id, tween.Id(), false);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    if (TweenRunner* runner = Runner()) runner->AddToSequence(m_id, tween.Id(), true);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    if (TweenRunner* runner = Runner()) runner->AddInterval(m_id, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (TweenRunner* runner = Runner()) runner->AddCallback(m_id, std::move(callback));
    return *this;
}

}  // namespace Vela::Engine
