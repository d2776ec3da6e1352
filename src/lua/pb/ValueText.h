#pragma once
// Values as error texts show them: numbers in their shortest exact form, strings quoted and cut.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace Vela::LuaPb {

inline std::string NumberText(double value) {
    if (std::isnan(value)) return "nan";  // not "-nan", whatever its sign bit
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

inline std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string quoted = "\"";
    quoted.append(text.substr(0, kShown));
    if (text.size() > kShown) quoted += "...";
    return quoted + "\"";
}

}  // namespace Vela::LuaPb
