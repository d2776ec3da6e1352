/*
 * Fills in this test program's module registration by forwarding to RegisterClientTypes.
 */
#include "TestAssembly.h"
#include "boot/BootTypes.h"

namespace Vela::Testing {
void RegisterModuleTypes(Engine::TypeRegistry& registry) { RegisterClientTypes(registry); }
}  // namespace Vela::Testing
