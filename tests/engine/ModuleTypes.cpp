/*
 * Fills a type registry for the tests: the engine's own types first, then the Recorder component
 * with its update callbacks and tag field.
 */
#include "EngineFixture.h"
#include "TestAssembly.h"
#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    registry.Add<Engine::Testing::Recorder, Engine::Component>().Updates().LateUpdates().Field("tag",
                                                                                               &Engine::Testing::Recorder::tag);
}
}  // namespace Vela::Testing
