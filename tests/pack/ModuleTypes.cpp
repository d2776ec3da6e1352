#include "TestAssembly.h"
#include "assets/AssetsTypes.h"
#include "engine/EngineTypes.h"
#include "lua/LuaTypes.h"
#include "registry/RegistryTypes.h"
#include "ui/UiTypes.h"
#include "update/UpdateTypes.h"

namespace Vela::Testing {
// The types the sample's templates and scenes use (the engine's, the widgets', the script-driven
// views'): the tests read the packed templates and scenes back with the engine's loader.
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    RegisterUpdateTypes(registry);
    Qorvn::RegisterAssetsTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
    RegisterUiTypes(registry);
}
}  // namespace Vela::Testing
