#pragma once
// The scripts' utility surface in the type registry: `Util` and `TweenToLua`.

namespace Vela::Engine {
class TypeRegistry;
}

namespace Qorvn {

void RegisterLuaUtilTypes(Vela::Engine::TypeRegistry& registry);

}  // namespace Qorvn
