#pragma once
// The boot layer's part of the type registry, and the assembly of the whole client: every module's
// types, registered in layer order. The program and the test programs call `RegisterClientTypes`
// once, before the first engine starts, and then freeze the registry.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterBootTypes(Engine::TypeRegistry& registry);

// Every module's types, engine first. The caller freezes the registry when it has added its own.
void RegisterClientTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
