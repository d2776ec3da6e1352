// Remote images: PNG files beside the bundles on the update server, loaded from their sandbox copy
// and downloaded first when the copy is missing.

#include "assets/ResourceManager.h"

namespace Qorvn {

void ResourceManager::StartFinishedImageLoads() {}

}  // namespace Qorvn
