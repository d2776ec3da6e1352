#pragma once
// What a tween animates: it takes its start value when the tween starts and sets the value for an
// eased progress. Values are read and written through the caller's getter and setter, so any
// property (a transform, a graphic's colour, a canvas group's alpha) plugs in.

#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Geometry.h"

namespace Vela::Engine {

class TweenTrack {
public:
    virtual ~TweenTrack() = default;
    virtual void Begin(bool relative) = 0;
    // `t` is the eased progress; overshooting curves pass values outside [0, 1].
    virtual void Apply(float t) = 0;
};

inline Color operator+(const Color& a, const Color& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
template <int N>
glm::vec<N, float> Lerp(const glm::vec<N, float>& a, const glm::vec<N, float>& b, float t) {
    return a + (b - a) * t;
}
inline Color Lerp(const Color& a, const Color& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

template <class T>
class ValueTrack final : public TweenTrack {
public:
    ValueTrack(std::function<T()> get, std::function<void(T)> set, T to)
        : m_get(std::move(get)), m_set(std::move(set)), m_to(to) {}
    void Begin(bool relative) override {
        m_from = m_get();
        m_end = relative ? m_from + m_to : m_to;
    }
    void Apply(float t) override { m_set(Lerp(m_from, m_end, t)); }

private:
    std::function<T()> m_get;
    std::function<void(T)> m_set;
    T m_to, m_from{}, m_end{};
};

// Turns the short way round; a relative end turns further from the start.
class RotationTrack final : public TweenTrack {
public:
    RotationTrack(std::function<glm::quat()> get, std::function<void(glm::quat)> set, glm::quat to)
        : m_get(std::move(get)), m_set(std::move(set)), m_to(to) {}
    void Begin(bool relative) override {
        m_from = m_get();
        m_end = relative ? m_from * m_to : m_to;
    }
    void Apply(float t) override {
        if (t == 0) return m_set(m_from);
        if (t == 1) return m_set(m_end);
        // glm's slerp takes the short way round (it flips an end more than half a turn away).
        m_set(glm::normalize(glm::slerp(m_from, m_end, t)));
    }

private:
    std::function<glm::quat()> m_get;
    std::function<void(glm::quat)> m_set;
    glm::quat m_to, m_from{1, 0, 0, 0}, m_end{1, 0, 0, 0};
};

}  // namespace Vela::Engine
