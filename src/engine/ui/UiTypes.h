#pragma once
// The UI layer's part of the engine's type registration.

namespace Vela::Engine {

class TypeRegistry;

void RegisterUiTypes(TypeRegistry& registry);

}  // namespace Vela::Engine
