#pragma once
// The scene module's part of the type registry.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterSceneTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
