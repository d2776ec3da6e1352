#pragma once
// The Lua module's part of the type registry: the Lua manager and the game-services manager.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Qorvn {

void RegisterLuaTypes(Vela::Engine::TypeRegistry& registry);

}  // namespace Qorvn
