#pragma once
// Easing curves: how a tween's progress (0 at its start, 1 at its end) maps to the share of the way
// from the start value to the end value. The formulas are the usual ones (sine, powers, exponential,
// overshooting back, spring-like elastic, bouncing); every curve returns exactly 0 at 0 and exactly 1
// at 1, so a tween lands on its end value. Back and Elastic leave [0, 1] in between.

#include <cstdint>
#include <string_view>

namespace Vela::Engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased value of `t`; `t` is clamped to [0, 1].
float Evaluate(Ease ease, float t);

}  // namespace Vela::Engine
