#pragma once
// The widget module's part of the type registry: every widget, with what scripts may use of it.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterUiTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
