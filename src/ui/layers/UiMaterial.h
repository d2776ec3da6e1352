#pragma once
// A material made at run time for a widget: the shader it draws with and the uniforms the shader
// reads, by name. Headless: the values are kept for the state a draw would use (and for tests).

#include <map>
#include <string>

#include <glm/glm.hpp>

namespace Vela::UI {

struct UiMaterial {
    std::string shader;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, int, std::less<>> ints;
    std::map<std::string, glm::vec4, std::less<>> vectors;
};

}  // namespace Vela::UI
