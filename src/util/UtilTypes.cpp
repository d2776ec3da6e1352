#include "util/UtilTypes.h"

#include "engine/core/TypeRegistry.h"
#include "util/DynamicFontCache.h"

namespace Vela::Tool {

void RegisterUtilTypes(Engine::TypeRegistry& registry) {
    registry.Add<DynamicFontCache, Engine::Component>()
        .Field("BaseFont", &DynamicFontCache::BaseFont)
        .Method("CacheFont", &DynamicFontCache::CacheFont);
}

}  // namespace Vela::Tool
