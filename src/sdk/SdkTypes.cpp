#include "sdk/SdkTypes.h"

#include "engine/core/TypeRegistry.h"
#include "sdk/SDKManager.h"

namespace Vela {

void RegisterSdkTypes(Engine::TypeRegistry& registry) { registry.Add<SDKManager, Base>(); }

}  // namespace Vela
