/*
 * Fills one type registry with the types of the engine and of the registry, update, assets, net
 * and Lua modules, beginning with the engine's own.
 */
#include "TestAssembly.h"
#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "lua/LuaTypes.h"
#include "net/NetTypes.h"
#include "registry/RegistryTypes.h"
#include "update/UpdateTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    Core::Net::RegisterNetTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
}
}  // namespace Vela::Testing
