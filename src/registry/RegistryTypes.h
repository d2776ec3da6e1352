#pragma once
// The registry layer's part of the type registry: the manager base and the timer and worker-thread
// components.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterRegistryTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
