#pragma once

namespace Vela::Engine {
class TypeRegistry;
}

namespace Core::Net {

// The script surface of the game-server connection and its helpers.
void RegisterNetTypes(Vela::Engine::TypeRegistry& registry);

}  // namespace Core::Net
