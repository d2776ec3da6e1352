/*
 * Fills one registry with the engine's types, then the registry module's, then those of the net
 * helpers.
 */
#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "net/NetHelperTypes.h"
#include "registry/RegistryTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterNetHelperTypes(registry);
}
}  // namespace Vela::Testing
