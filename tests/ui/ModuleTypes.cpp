#include "TestAssembly.h"
#include "boot/BootTypes.h"

namespace Vela::Testing {
// The client's types: the sample window test packs the sample, and the packer reads every template
// and scene against the registry the client uses.
void RegisterModuleTypes(Engine::TypeRegistry& registry) { RegisterClientTypes(registry); }
}  // namespace Vela::Testing
