/*
 * Keeps a playing state beside each clip, at the same index in a second vector, and moves the
 * enabled states on by frame time. AddClip grows both vectors together, and the other methods
 * reach a state through the index of the clip with the wanted name. OnStart may start the default
 * clip through Play, and OnUpdate then advances it frame by frame.
 */
#include "engine/animation/Animation.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace Vela::Engine {

void Animation::AddClip(AnimationClip added) {
    for (size_t i = 0; i < m_clips.size(); ++i) {
        if (m_clips[i].name != added.name) continue;
        m_clips[i] = std::move(added);
        // A replaced clip starts afresh: its state returns to stopped, time 0 and speed 1, even if
        // the old clip was playing.
        m_states[i] = {};
        return;
    }
    // The name must be read before the move below takes it out of `added`.
    if (clip.empty()) clip = added.name;
    m_clips.push_back(std::move(added));
    m_states.emplace_back();
}

const AnimationClip* Animation::GetClip(std::string_view name) const {
    for (auto& c : m_clips)
        if (c.name == name) return &c;
    return nullptr;
}

const AnimationClip* Animation::DefaultClip() const { return GetClip(clip); }

std::optional<AnimationState> Animation::GetState(std::string_view name) const {
    for (size_t i = 0; i < m_clips.size(); ++i) {
        if (m_clips[i].name != name) continue;
        return AnimationState{m_clips[i].name, m_clips[i].length, m_states[i].time, m_states[i].speed,
                              m_states[i].enabled};
    }
    return std::nullopt;
}

std::vector<std::string> Animation::StateNames() const {
    std::vector<std::string> names;
    names.reserve(m_clips.size());
    for (auto& c : m_clips) names.push_back(c.name);
    return names;
}

bool Animation::Play(std::string_view name) {
    if (!GetClip(name)) return false;
    for (size_t i = 0; i < m_clips.size(); ++i) {
        // AddClip keeps names unique, so exactly one state is chosen here; the others stop but
        // keep their time.
        const bool chosen = m_clips[i].name == name;
        m_states[i].enabled = chosen;
        if (chosen) m_states[i].time = 0;
    }
    return true;
}

bool Animation::Play() { return Play(clip); }

void Animation::Stop() {
    for (auto& state : m_states) {
        state.enabled = false;
        state.time = 0;
    }
}

bool Animation::IsPlaying() const {
    for (auto& state : m_states)
        if (state.enabled) return true;
    return false;
}

bool Animation::IsPlaying(std::string_view name) const {
    auto state = GetState(name);
    return state && state->enabled;
}

void Animation::SetSpeed(std::string_view name, float speed) {
    for (size_t i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].name == name) m_states[i].speed = speed;
}

void Animation::OnStart() {
    if (playAutomatically && DefaultClip()) Play();
}

void Animation::OnUpdate() {
    const float delta = static_cast<float>(Owner().GetEngine().DeltaTime());
    for (size_t i = 0; i < m_clips.size(); ++i) {
        Playing& state = m_states[i];
        if (!state.enabled) continue;
        // A NaN or infinite speed counts as 0, because one such step would spoil the stored time
        // for good.
        state.time += delta * (std::isfinite(state.speed) ? state.speed : 0.0f);
        const AnimationClip& c = m_clips[i];
        // With length 1, time 0.98, delta 0.02 and speed 2, the time reaches 1.02, so the clip
        // stops and rewinds to 0.
        if (c.wrapMode == WrapMode::Once && state.time >= c.length) {
            state.enabled = false;
            state.time = 0;
        }
    }
}

}  // namespace Vela::Engine
