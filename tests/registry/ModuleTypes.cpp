/*
 * Fills one caller-owned type registry, engine types first, then those of the registry module.
 */
#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "registry/RegistryTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
}
}  // namespace Vela::Testing
