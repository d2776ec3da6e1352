// Movement maths, Bézier curves and polylines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "util/BezierUtils.h"
#include "util/GameUtils.h"
#include "util/MathUtil.h"

namespace Vela::Tool {
namespace {

using Engine::LogCapture;
using glm::vec3;
// NaN compares unequal to itself, so results that should be NaN are tested with std::isnan and not
// with ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares each component within an absolute 1e-5. A NaN component fails, as no comparison with it
// holds. The extra text names the table case.
void ExpectNear(vec3 actual, vec3 expected, const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

TEST(UtilMath, IsArriveIgnoresHeight) {
    // On the ground the offset is (0.03, 0.04), a distance of 0.05. The height difference of 10
    // does not count.
    EXPECT_TRUE(MathUtil::IsArrive(vec3(0, 0, 0), vec3(0.03f, 10, 0.04f), 0.1f));
    // In float, 1.1 - 1 comes out slightly above 0.1, so the limit is widened by a millionth.
    EXPECT_TRUE(MathUtil::IsArrive(vec3(1, 0, 1), vec3(1.1f, 0, 1), 0.1f + 1e-6f));
    // Both axes are within 0.1, but the distance is about 0.113: the test is on the distance and
    // not on each axis.
    EXPECT_FALSE(MathUtil::IsArrive(vec3(0, 0, 0), vec3(0.08f, 0, 0.08f), 0.1f));
    EXPECT_FALSE(MathUtil::IsArrive(vec3(0, 0, 0), vec3(kNaN, 0, 0), 0.1f));
    EXPECT_EQ(MathUtil::MaxDis, 1000000.0f);
    EXPECT_EQ(MathUtil::ArriveDis, 0.1f);
}

TEST(UtilMath, FloatLeft2CutsTheShortestDecimalForm) {
    // Digits past the second decimal are cut towards zero, starting from the shortest text that
    // names the float. So 0.29f, stored slightly below 0.29, stays 0.29 and does not drop to 0.28,
    // and 123456.789f, whose shortest form is 123456.79, is kept.
    const std::vector<std::pair<float, float>> cases = {
        {1.05f, 1.05f},  {1.059f, 1.05f},    {-1.059f, -1.05f}, {0.0f, 0.0f},
        {-0.001f, 0.0f}, {0.29f, 0.29f},     {2.0f, 2.0f},      {123456.789f, 123456.79f},
        {1e-10f, 0.0f},  {3.0e38f, 3.0e38f}, {0.999f, 0.99f},   {123456.7f, 123456.7f},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(MathUtil::FloatLeft2(in), out) << in;
        // The comparison above treats -0 and 0 as equal, so the sign needs a check of its own. The
        // input -0.001 is the case that could give -0.
        EXPECT_FALSE(std::signbit(MathUtil::FloatLeft2(in)) && out == 0) << in << " gives -0";
    }
    EXPECT_TRUE(std::isnan(MathUtil::FloatLeft2(kNaN)));
    EXPECT_EQ(MathUtil::FloatLeft2(std::numeric_limits<float>::infinity()),
              std::numeric_limits<float>::infinity());
}

TEST(UtilBezier, TowerNumbers) {
    LogCapture log;
    // The argument is the number of entries in the row, which is also the number of control points
    // it serves: 4 gives 1, 3, 3, 1.
    EXPECT_EQ(BezierUtils::GetTowerNumbers(1), (std::vector<double>{1}));
    EXPECT_EQ(BezierUtils::GetTowerNumbers(4), (std::vector<double>{1, 3, 3, 1}));
    EXPECT_EQ(BezierUtils::GetTowerNumbers(2), (std::vector<double>{1, 1}));
    EXPECT_TRUE(BezierUtils::GetTowerNumbers(0).empty());
    EXPECT_TRUE(BezierUtils::GetTowerNumbers(-5).empty());
    EXPECT_TRUE(log.Messages().empty());
    // Row 35 holds C(34, 17) = 2 333 606 220, beyond a 32-bit int.
    const std::vector<double> row = BezierUtils::GetTowerNumbers(35);
    ASSERT_EQ(row.size(), 35u);
    EXPECT_EQ(row[17], 2333606220.0);
    const std::vector<double> widest = BezierUtils::GetTowerNumbers(BezierUtils::kMaxTowerRows);
    ASSERT_EQ(widest.size(), static_cast<size_t>(BezierUtils::kMaxTowerRows));
    for (double coefficient : widest) ASSERT_TRUE(std::isfinite(coefficient));
    // One row past the maximum gives an empty result and an error. Zero and negative counts above
    // gave an empty result without a message.
    EXPECT_TRUE(BezierUtils::GetTowerNumbers(BezierUtils::kMaxTowerRows + 1).empty());
    EXPECT_TRUE(BezierUtils::GetTowerNumbers(std::numeric_limits<int>::max()).empty());
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
}

TEST(UtilBezier, Curves) {
    const vec3 a(0, 0, 0), b(0, 1, 0), c(1, 1, 0), d(1, 0, 0);
    // At 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so x = 3/8 + 1/8 = 0.5 and y = 3/8 + 3/8 =
    // 0.75.
    ExpectNear(BezierUtils::GetCubicCurvePoint(a, b, c, d, 0.5f), vec3(0.5f, 0.75f, 0));
    ExpectNear(BezierUtils::GetLinearPoint(a, c, 0.25f), vec3(0.25f, 0.25f, 0));
    // Weights 1/4, 1/2 and 1/4 give x = 0.25 and y = 0.5 + 0.25 = 0.75.
    ExpectNear(BezierUtils::GetQuadraticCurvePoint(a, b, c, 0.5f), vec3(0.25f, 0.75f, 0));
    struct Case {
        float t;
        vec3 point;
    };
    // A t outside 0 to 1 is held at the nearer end, and NaN counts as the start.
    for (const Case& e : std::vector<Case>{{0, a}, {-3, a}, {1, d}, {7, d}, {kNaN, a}})
        ExpectNear(BezierUtils::GetCubicCurvePoint(a, b, c, d, e.t), e.point, std::to_string(e.t));
    const vec3 one[] = {vec3(4, 5, 6)};
    ExpectNear(BezierUtils::GetAdvanceCurvePoint(one, 0.3f), one[0]);

    LogCapture log;
    ExpectNear(BezierUtils::GetAdvanceCurvePoint({}, 0.5f), vec3(0));
    // One point more than the largest row has weights for. The result falls back to a given point,
    // not to the origin; as the points are equal, the test does not tell which one.
    std::vector<vec3> many(BezierUtils::kMaxTowerRows + 1, vec3(1, 2, 3));
    ExpectNear(BezierUtils::GetAdvanceCurvePoint(many, 0.5f), vec3(1, 2, 3));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
    // A curve of many equal points stays at that point.
    many.resize(200);
    // Holds just when the weights add up to 1 within the tolerance, so it checks the sum over 200
    // terms.
    ExpectNear(BezierUtils::GetAdvanceCurvePoint(many, 0.37f), vec3(1, 2, 3));
}

TEST(UtilBezier, PolylineWalk) {
    // Two segments of length 1 and 3. The parameter t is a share of the whole length of 4: 0.5
    // means 2 units, the full first segment and 1 unit up the second, which is (1, 1, 0).
    const std::vector<vec3> path = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 3, 0)};
    EXPECT_FLOAT_EQ(BezierUtils::GetLength(path), 4);
    EXPECT_EQ(BezierUtils::GetLength({}), 0);
    struct Case {
        float t;
        vec3 point;
    };
    const std::vector<Case> cases = {
        {0.5f, vec3(1, 1, 0)},
        {0.25f, vec3(1, 0, 0)},
        {0.125f, vec3(0.5f, 0, 0)},
        {0, path[0]},
        {-1, path[0]},
        {1, path[2]},
        {2, path[2]},
        {0.99999994f, vec3(1, 3, 0)},
    };
    LogCapture log;
    for (const Case& c : cases) ExpectNear(BezierUtils::GetPoint(path, c.t), c.point, std::to_string(c.t));
    // Twelve unit segments: their fractions add up to just below 1, and a t above that sum is the end.
    std::vector<vec3> twelve;
    // Thirteen points make twelve segments.
    for (int i = 0; i <= 12; ++i) twelve.push_back(vec3(static_cast<float>(i), 0, 0));
    ExpectNear(BezierUtils::GetPoint(twelve, 0.99999994f), vec3(12, 0, 0));
    // Zero-length segments are walked over.
    const std::vector<vec3> repeated = {vec3(0), vec3(0), vec3(2, 0, 0), vec3(2, 0, 0)};
    // The whole length is 2, so half of it lies 1 unit along the middle segment. Dividing by the
    // length of a repeated point's segment would give NaN.
    ExpectNear(BezierUtils::GetPoint(repeated, 0.5f), vec3(1, 0, 0));
    EXPECT_TRUE(log.Messages().empty());

    const std::vector<vec3> single = {vec3(7, 8, 9)};
    const std::vector<vec3> still = {vec3(1), vec3(1)};
    ExpectNear(BezierUtils::GetPoint(single, 0.5f), single[0]);
    ExpectNear(BezierUtils::GetPoint(still, 0.5f), still[0]);
    ExpectNear(BezierUtils::GetPoint({}, 0.5f), vec3(0));
    ExpectNear(BezierUtils::GetPoint(path, kNaN), path[0]);
    // The log was empty before these four calls, which together give two warnings and one error.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 2u);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u);
}

TEST(UtilGameUtils, StopPointsAndVectors) {
    // The stop point lies the given distance before the target, seen from the start: 10 - 3 = 7. A
    // negative distance goes past the target, 4 + 1 = 5 in the next line.
    ExpectNear(GameUtils::CalStopPos(vec3(0, 0, 0), vec3(10, 0, 0), 3), vec3(7, 0, 0));
    ExpectNear(GameUtils::CalStopPos(vec3(0, 0, 0), vec3(0, 0, 4), -1), vec3(0, 0, 5));
    LogCapture log;
    // Equal points give no direction to step back along, so the point itself is returned with a
    // warning.
    ExpectNear(GameUtils::CalStopPos(vec3(2, 2, 2), vec3(2, 2, 2), 1), vec3(2, 2, 2));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 1u);

    const float three[] = {1, 2, 3}, two[] = {4, 5};
    EXPECT_EQ(GameUtils::Vector3(three), vec3(1, 2, 3));
    // A missing component becomes 0. The warning for it is the second one in this log.
    EXPECT_EQ(GameUtils::Vector3(two), vec3(4, 5, 0));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 2u);
}

}  // namespace
}  // namespace Vela::Tool
