#pragma once
// A particle effect. Headless: it keeps the simulation's clock and how many particles are alive,
// which is what playing, pausing and stopping change; no particle is placed or drawn. What draws it
// (and so decides whether cameras see it) is the `ParticleSystemRenderer` on the same object.
//
// Playing, it waits `startDelay` seconds, then emits `emissionRate` particles a second (none while
// `emissionEnabled` is off), each alive for `startLifetime` seconds, at
// most `maxParticles` at once. A system that does not loop stops emitting `duration` seconds after the delay and
// stops by itself once its last particle has died. Time advances only while it plays, with game
// time, and only while its object is active and it is enabled. Paused, it keeps its time and
// particles; stopped, it has neither. `playOnAwake` starts it whenever it is enabled while stopped.
// Play, pause and stop act on this system only, not on systems of child objects.

#include "engine/core/Component.h"

namespace Vela::Engine {

class ParticleSystem : public Component {
public:
    static constexpr std::string_view kTypeName = "ParticleSystem";

    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;
    float startDelay = 0;
    bool emissionEnabled = true;
    float startLifetime = 5;
    float emissionRate = 10;
    int maxParticles = 1000;

    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_state == State::Playing; }
    bool IsPaused() const { return m_state == State::Paused; }
    bool IsStopped() const { return m_state == State::Stopped; }
    // Seconds simulated since it last started (or was stopped).
    double Time() const { return m_time; }
    int ParticleCount() const { return m_particleCount; }

    void OnEnable() override;
    void OnUpdate() override;

private:
    enum class State { Stopped, Playing, Paused };
    // Alive at `m_time` of the particles emitted so far.
    int CountAlive() const;
    // `startLifetime` as the particles live it, in seconds.
    double Lifetime() const;
    // `startDelay` as the simulation waits it (non-finite and negative: none).
    double Delay() const;

    State m_state = State::Stopped;
    double m_time = 0;
    int m_particleCount = 0;
};

}  // namespace Vela::Engine
