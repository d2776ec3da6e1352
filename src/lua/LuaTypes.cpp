#include "lua/LuaTypes.h"

#include "engine/core/TypeRegistry.h"
#include "lua/GameManager.h"
#include "lua/LuaManager.h"

namespace Qorvn {

void RegisterLuaTypes(Vela::Engine::TypeRegistry& registry) {
    registry.Add<LuaManager, Vela::Base>();
    registry.Add<GameManager, Vela::Base>();
}

}  // namespace Qorvn
