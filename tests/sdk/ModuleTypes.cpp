/*
 * Registers the engine, registry, Lua and SDK types in a single type registry, module by module,
 * for the test program.
 */
#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "lua/LuaTypes.h"
#include "registry/RegistryTypes.h"
#include "sdk/SdkTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
    RegisterSdkTypes(registry);
}
}  // namespace Vela::Testing
