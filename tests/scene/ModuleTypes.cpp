/*
 * Fills a type registry with the engine, registry, Lua and scene types, then adds the test
 * component VisibilityProbe, which the scene fixture attaches to the renderers it makes.
 */
#include "SceneFixture.h"
#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "lua/LuaTypes.h"
#include "registry/RegistryTypes.h"
#include "scene/SceneTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    RegisterRegistryTypes(registry);
    Qorvn::RegisterLuaTypes(registry);
    RegisterSceneTypes(registry);
    registry.Add<VisibilityProbe, Engine::Component>().Field("tag", &VisibilityProbe::tag);
}
}  // namespace Vela::Testing
