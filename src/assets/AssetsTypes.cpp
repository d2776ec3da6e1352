#include "assets/AssetsTypes.h"

#include "assets/AtlasHelper.h"
#include "assets/ResourceManager.h"
#include "engine/core/TypeRegistry.h"

namespace Qorvn {

void RegisterAssetsTypes(Vela::Engine::TypeRegistry& registry) {
    registry.Add<ResourceManager, Vela::Base>().Field("useAB", &ResourceManager::useAB);
    registry.Add<Vela::Tool::AtlasHelper, Vela::Engine::Component>();
}

}  // namespace Qorvn
