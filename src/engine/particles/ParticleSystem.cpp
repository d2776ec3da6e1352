#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace Vela::Engine {

void ParticleSystem::Play() {
    if (m_state == State::Stopped) {
        m_time = 0;
        m_particleCount = 0;
    }
    m_state = State::Playing;
}

void ParticleSystem::Pause() {
    if (m_state == State::Playing) m_state = State::Paused;
}

void ParticleSystem::Stop() {
    m_state = State::Stopped;
    m_time = 0;
    m_particleCount = 0;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake && m_state == State::Stopped) Play();
}

void ParticleSystem::OnUpdate() {
    if (m_state != State::Playing) return;
    m_time += Owner().GetEngine().DeltaTime();
    m_particleCount = CountAlive();
    if (!looping && m_time >= Delay() + std::max(0.0f, duration) + Lifetime()) Stop();
}

double ParticleSystem::Lifetime() const {
    // An infinite lifetime is a particle that never dies; NaN and negative ones die at once.
    return startLifetime > 0 ? static_cast<double>(startLifetime) : 0.0;
}

double ParticleSystem::Delay() const {
    return std::isfinite(startDelay) && startDelay > 0 ? static_cast<double>(startDelay) : 0.0;
}

int ParticleSystem::CountAlive() const {
    const double rate = emissionEnabled && std::isfinite(emissionRate) ? std::max(0.0f, emissionRate) : 0.0;
    const double lifetime = Lifetime();
    // Time since emission began: the delay holds it back.
    const double time = std::max(0.0, m_time - Delay());
    const double emitUntil = looping ? time : std::min(time, static_cast<double>(std::max(0.0f, duration)));
    // Particles are emitted evenly from time 0; those emitted within the last lifetime live on. The
    // clock is a sum of frame steps, so a whole count a hair below its integer still counts.
    constexpr double kRounding = 1e-6;
    const double emitted = std::floor(rate * emitUntil + kRounding);
    const double died = std::floor(rate * std::clamp(time - lifetime, 0.0, emitUntil) + kRounding);
    const double alive = std::max(0.0, emitted - died);
    return static_cast<int>(std::min(alive, static_cast<double>(std::max(0, maxParticles))));
}

}  // namespace Vela::Engine
