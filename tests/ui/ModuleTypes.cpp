/*
 * Fills one type registry with the types of the engine and of the modules built on it, the
 * engine's first and the UI's last.
 */
#include "TestAssembly.h"
#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "registry/RegistryTypes.h"
#include "ui/UiTypes.h"
#include "update/UpdateTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    RegisterUiTypes(registry);
}
}  // namespace Vela::Testing
