#include "TestAssembly.h"
#include "boot/BootTypes.h"

namespace Vela::Testing {
// The client's types: the packed sample's templates and scenes are checked against them.
void RegisterModuleTypes(Engine::TypeRegistry& registry) { RegisterClientTypes(registry); }
}  // namespace Vela::Testing
