/*
 * Publishes the font cache, the colour type with its conversions and the curve functions in the
 * type registry. Each chain names one type and then ties string names to its members; those
 * strings are what templates and scripts use, so renaming one breaks them even though the C++
 * still builds.
 */
#include "util/UtilTypes.h"

#include <vector>

#include "engine/core/TypeRegistry.h"
#include "util/BezierUtils.h"
#include "util/ColorUtils.h"
#include "util/DynamicFontCache.h"

namespace Vela::Tool {

void RegisterUtilTypes(Engine::TypeRegistry& registry) {
    // `Instance` is registered as a function that reads the static when called, so registering
    // does not need the cache to exist yet.
    registry.Add<DynamicFontCache, Engine::Component>()
        .Field("BaseFont", &DynamicFontCache::BaseFont)
        .Method("CacheFont", &DynamicFontCache::CacheFont)
        .StaticProperty("Instance", [] { return DynamicFontCache::Instance; });

    registry.AddValue<Color32>()
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a);
    registry.AddStatic<ColorUtils>()
        .Static("ToColor", &ColorUtils::ToColor)
        .Static("RGBToColor", &ColorUtils::RGBToColor)
        .Static("HexRGBAToColor", &ColorUtils::HexRGBAToColor)
        .Static("HexRGBToColor", &ColorUtils::HexRGBToColor)
        .Static("ColorToString", &ColorUtils::ColorToString);

    // Scripts hand point lists over as tables, which arrive as vectors.
    using Points = std::vector<glm::vec3>;
    // The lambdas fix the list parameter as a vector taken by value; functions without a point
    // list are registered by their address.
    registry.AddStatic<BezierUtils>()
        .Static("GetAdvanceCurvePoint",
                [](Points points, float t) { return BezierUtils::GetAdvanceCurvePoint(points, t); })
        .Static("GetLinearPoint", &BezierUtils::GetLinearPoint)
        .Static("GetQuadraticCurvePoint", &BezierUtils::GetQuadraticCurvePoint)
        .Static("GetCubicCurvePoint", &BezierUtils::GetCubicCurvePoint)
        .Static("GetTowerNumbers", &BezierUtils::GetTowerNumbers)
        .Static("GetPoint", [](Points path, float t) { return BezierUtils::GetPoint(path, t); })
        .Static("GetLength", [](Points path) { return BezierUtils::GetLength(path); });
}

}  // namespace Vela::Tool
