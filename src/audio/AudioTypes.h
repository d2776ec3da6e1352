#pragma once
// The audio module's part of the type registry: the sound manager.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Vela {

void RegisterAudioTypes(Engine::TypeRegistry& registry);

}  // namespace Vela
