/*
 * Fills the caller's type registry for the tests by running the registration function of each
 * module included here, one after another and engine types first.
 */
#include "TestAssembly.h"
#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "lua/LuaTypes.h"
#include "net/NetHelperTypes.h"
#include "registry/RegistryTypes.h"
#include "update/UpdateTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    RegisterNetHelperTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
}
}  // namespace Vela::Testing
