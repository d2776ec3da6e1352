/*
 * Fills the given type registry by calling the engine's registration first, then those of the
 * registry, update, assets and util modules in turn.
 */
#include "TestAssembly.h"
#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "registry/RegistryTypes.h"
#include "update/UpdateTypes.h"
#include "util/UtilTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    Tool::RegisterUtilTypes(registry);
}
}  // namespace Vela::Testing
