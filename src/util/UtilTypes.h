#pragma once
// The utilities' part of the type registry: what templates and scripts can name of them.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela::Tool {

void RegisterUtilTypes(Engine::TypeRegistry& registry);

}  // namespace Vela::Tool
