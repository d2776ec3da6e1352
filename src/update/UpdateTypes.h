#pragma once
// The update module's part of the type registry: the update window and its click listener.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterUpdateTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
