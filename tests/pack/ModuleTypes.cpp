#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "lua/LuaTypes.h"
#include "registry/RegistryTypes.h"

namespace Vela::Testing {
// The engine's types and the script-driven views the sample's windows carry: the tests read the
// packed templates and scenes back with the loader.
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
}
}  // namespace Vela::Testing
