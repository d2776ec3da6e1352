#include "app/ClientAssembly.h"

#include "boot/BootTypes.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::App {

void UseClientTypes() {
    Engine::TypeRegistry& types = Engine::TypeRegistry::Instance();
    if (types.Frozen()) return;
    RegisterClientTypes(types);
    types.Freeze();
}

}  // namespace Vela::App
