#pragma once
// Small geometry and number helpers of movement code.

#include <glm/vec3.hpp>

namespace Vela::Tool {

class MathUtil {
public:
    static constexpr float MaxDis = 1000000.0f;
    static constexpr float ArriveDis = 0.1f;

    // The horizontal distance (x and z) between the points is at most `move`; height is ignored.
    static bool IsArrive(glm::vec3 pos, glm::vec3 end, float move);
    // `f` cut toward zero after two decimals of its shortest decimal form, so 1.05 stays 1.05
    // (scaling by 100 first would give 1.04, as 1.05f is 1.04999995). NaN and infinities stay.
    static float FloatLeft2(float f);
};

}  // namespace Vela::Tool
