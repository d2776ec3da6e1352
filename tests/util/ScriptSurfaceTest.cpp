// What scripts are given of the utilities, called through the type registry as the binding calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FieldValue.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Tool {
namespace {

using Engine::FieldList;
using Engine::FieldValue;

// Finds the type by name, then the function in it, and calls it with a null object because static
// functions have none. A missing type or function comes back as an error that names it, just like
// an error from the call itself, so tests can print the cause.
Engine::Result<FieldValue> CallStatic(std::string_view type, std::string_view function,
                                      std::vector<FieldValue> args) {
    const Engine::TypeInfo* info = Engine::TypeRegistry::Instance().Find(type);
    if (!info) return Engine::Failure{std::string(type) + " is not registered"};
    const Engine::CallableInfo* callable = info->FindCallable(function);
    if (!callable) return Engine::Failure{std::string(function) + " is not registered"};
    return callable->Call(nullptr, args);
}

TEST(UtilScriptSurface, BezierUtils) {
    // The numbers are the binomial weights of a curve with four control points, the row 1 3 3 1 of
    // Pascal's triangle. They reach the script as floating-point values.
    auto tower = CallStatic("BezierUtils", "GetTowerNumbers", {FieldValue(4)});
    ASSERT_TRUE(tower) << tower.Error();
    EXPECT_EQ(*tower, FieldValue(FieldList{1.0, 3.0, 3.0, 1.0}));

    const FieldList square = {glm::vec3(0, 0, 0), glm::vec3(0, 1, 0), glm::vec3(1, 1, 0), glm::vec3(1, 0, 0)};
    // At 0.5 the weights are 1/8, 3/8, 3/8, 1/8, so x = 3/8 + 1/8 = 0.5 and y = 3/8 + 3/8 = 0.75.
    // The cubic form takes the same points one by one and must agree.
    auto curve = CallStatic("BezierUtils", "GetAdvanceCurvePoint", {FieldValue(square), FieldValue(0.5f)});
    ASSERT_TRUE(curve) << curve.Error();
    EXPECT_EQ(*curve, FieldValue(glm::vec3(0.5f, 0.75f, 0)));
    auto cubic = CallStatic("BezierUtils", "GetCubicCurvePoint",
                            {square[0], square[1], square[2], square[3], FieldValue(0.5f)});
    ASSERT_TRUE(cubic) << cubic.Error();
    EXPECT_EQ(*cubic, *curve);

    const FieldList path = {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 3, 0)};
    auto length = CallStatic("BezierUtils", "GetLength", {FieldValue(path)});
    ASSERT_TRUE(length) << length.Error();
    EXPECT_EQ(*length, FieldValue(4.0f));
    // The fraction is measured along the length, not by point count: half of 1 + 3 is 2, which is
    // 1 along x and then 1 up, giving (1, 1, 0).
    auto point = CallStatic("BezierUtils", "GetPoint", {FieldValue(path), FieldValue(0.5f)});
    ASSERT_TRUE(point) << point.Error();
    EXPECT_EQ(*point, FieldValue(glm::vec3(1, 1, 0)));
    // Called without arguments, a registered function complains about what it takes; an
    // unregistered name would give a different error. This proves the binding exists without
    // computing a point.
    for (const char* name : {"GetLinearPoint", "GetQuadraticCurvePoint"})
        EXPECT_TRUE(CallStatic("BezierUtils", name, {}).Error().find("takes") != std::string::npos) << name;
}

TEST(UtilScriptSurface, ColorUtils) {
    // Packed as red * 65536 + green * 256 + blue. There is no room for alpha, so it comes back as
    // 255.
    auto packed = CallStatic("ColorUtils", "RGBToColor", {FieldValue(10 * 65536 + 20 * 256 + 30)});
    ASSERT_TRUE(packed) << packed.Error();
    EXPECT_EQ(*packed,
              FieldValue(FieldList{std::int64_t{10}, std::int64_t{20}, std::int64_t{30}, std::int64_t{255}}));
    // Here red is the highest byte and alpha the lowest: 0A, 14, 1E, 28 are 10, 20, 30, 40.
    auto rgba = CallStatic("ColorUtils", "ToColor", {FieldValue(std::int64_t{0x0A141E28})});
    ASSERT_TRUE(rgba) << rgba.Error();
    EXPECT_EQ(*rgba,
              FieldValue(FieldList{std::int64_t{10}, std::int64_t{20}, std::int64_t{30}, std::int64_t{40}}));
    // A negative number must be refused when the argument is converted, not wrapped into a large
    // unsigned one.
    EXPECT_FALSE(CallStatic("ColorUtils", "ToColor", {FieldValue(-1)})) << "no unsigned value";

    // Alpha 0.5 * 255 is 127.5, which is cut to 127 and written as 7f, not rounded up to 80.
    auto text = CallStatic("ColorUtils", "ColorToString", {FieldValue(Engine::Color{1, 0, 0, 0.5f})});
    ASSERT_TRUE(text) << text.Error();
    EXPECT_EQ(*text, FieldValue("ff00007f"));
    auto colour = CallStatic("ColorUtils", "HexRGBToColor", {FieldValue("00ff00")});
    ASSERT_TRUE(colour) << colour.Error();
    EXPECT_EQ(*colour, FieldValue(Engine::Color{0, 1, 0, 1}));
    // Only success is checked, since 0x80 is 128/255 and not exactly 0.5.
    EXPECT_TRUE(CallStatic("ColorUtils", "HexRGBAToColor", {FieldValue("ff000080")}));
}

TEST(UtilScriptSurface, FontCacheInstance) {
    // No argument is needed; the test asks only that the call succeeds and does not look at the
    // value.
    auto instance = CallStatic("DynamicFontCache", "Instance", {});
    ASSERT_TRUE(instance) << instance.Error();
}

}  // namespace
}  // namespace Vela::Tool
