#include "util/MathUtil.h"

#include <charconv>
#include <cmath>

namespace Vela::Tool {

bool MathUtil::IsArrive(glm::vec3 pos, glm::vec3 end, float move) {
    const float dx = pos.x - end.x, dz = pos.z - end.z;
    return std::sqrt(dx * dx + dz * dz) <= move;
}

float MathUtil::FloatLeft2(float f) {
    if (!std::isfinite(f) || f == 0) return f == 0 ? 0.0f : f;
    // The shortest text that reads back as `f`, in fixed notation (at most 39 digits before the point).
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, f, std::chars_format::fixed);
    if (written.ec != std::errc()) return f;
    char* end = written.ptr;
    for (char* at = text; at < end; ++at) {
        if (*at == '.') {
            if (end - at > 3) end = at + 3;
            break;
        }
    }
    float cut = 0;
    std::from_chars(text, end, cut);
    return cut == 0 ? 0.0f : cut;
}

}  // namespace Vela::Tool
