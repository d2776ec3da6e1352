#include "TestAssembly.h"
#include "engine/EngineTypes.h"

namespace Vela::Testing {
// The engine's types: the tests read the packed templates and scenes back with its loader.
void RegisterModuleTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
}
}  // namespace Vela::Testing
