#include "TestAssembly.h"
#include "boot/BootTypes.h"

namespace Vela::Testing {
// The client's types: the packer reads templates and scenes against the registry the client uses.
void RegisterModuleTypes(Engine::TypeRegistry& registry) { RegisterClientTypes(registry); }
}  // namespace Vela::Testing
