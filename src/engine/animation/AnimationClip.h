#pragma once
// A named animation of a fixed length, as legacy animations and animator controllers list them.
// Headless: the clip keeps its timing, not its curves.

#include <string>

namespace Vela::Engine {

enum class WrapMode { Once, Loop, PingPong, ClampForever };

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    WrapMode wrapMode = WrapMode::Once;
};

}  // namespace Vela::Engine
