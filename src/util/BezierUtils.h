#pragma once
// Bézier curves of any degree and walks along polylines. Given to scripts.
//
// The curve's coefficients are rows of Pascal's triangle, cached as doubles (an int would overflow
// from row 34 on). Rows up to kMaxTowerRows are made; a curve of more points is refused, as is a
// request for more rows, with an error line. Main thread only (the cache is not locked).

#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace Vela::Tool {

class BezierUtils {
public:
    static constexpr std::string_view kTypeName = "BezierUtils";
    // The most points a curve may have: every coefficient of row 1023 is finite in a double.
    static constexpr int kMaxTowerRows = 1024;

    // The point at `t` (clamped to 0..1; NaN counts as 0) on the curve through the points' polygon.
    // No points: the zero vector, with an error line.
    static glm::vec3 GetAdvanceCurvePoint(std::span<const glm::vec3> points, float t);
    static glm::vec3 GetLinearPoint(glm::vec3 p1, glm::vec3 p2, float t);
    static glm::vec3 GetQuadraticCurvePoint(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t);
    static glm::vec3 GetCubicCurvePoint(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float t);

    // The n binomial coefficients of degree n − 1; empty for n <= 0 and (with an error line) for n
    // above kMaxTowerRows.
    static std::vector<double> GetTowerNumbers(int n);

    // The point at fraction `t` of the polyline's length (t <= 0: the first point, t >= 1: the
    // last). A path of one point or of zero length gives its first point and a warning; an empty
    // path the zero vector and an error line.
    static glm::vec3 GetPoint(std::span<const glm::vec3> path, float t);
    // The sum of the distances between consecutive points; 0 for none.
    static float GetLength(std::span<const glm::vec3> path);

private:
    // Row n − 1 of the cache, grown (rebuilt) to n rows when it holds fewer; n in 1..kMaxTowerRows.
    static std::span<const double> TowerRow(int n);
};

}  // namespace Vela::Tool
