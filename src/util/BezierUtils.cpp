/*
 * Evaluates Bézier curves and finds points along polylines. The linear, quadratic and cubic
 * functions only pack their points into an array for GetAdvanceCurvePoint, which weights each
 * point with a coefficient from TowerRow. TowerRow keeps its rows in one static cache that
 * GetTowerNumbers also reads. GetPoint works without that cache: it measures the path with
 * GetLength and walks the segments until it reaches the wanted fraction.
 */
#include "util/BezierUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"

namespace Vela::Tool {

namespace {

// Rows of Pascal's triangle computed so far.
std::vector<std::vector<double>>& towerCache() {
    static std::vector<std::vector<double>> rows;
    return rows;
}

}  // namespace

std::span<const double> BezierUtils::TowerRow(int n) {
    std::vector<std::vector<double>>& rows = towerCache();
    if (static_cast<int>(rows.size()) < n) {
        // Growing rebuilds all rows, so a span returned earlier dangles after a request for more
        // rows. Use a span before calling this again.
        rows.assign(static_cast<size_t>(n), {});
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<double>& row = rows[i];
            // The ones at both ends stay; only inner values are sums of two neighbours above. Row
            // 1 2 1 gives 1, 1+2, 2+1, 1.
            row.assign(i + 1, 1.0);
            for (size_t j = 1; j < i; ++j) row[j] = rows[i - 1][j - 1] + rows[i - 1][j];
        }
    }
    return rows[static_cast<size_t>(n - 1)];
}

std::vector<double> BezierUtils::GetTowerNumbers(int n) {
    if (n <= 0) return {};
    if (n > kMaxTowerRows) {
        Engine::Log::Error("GetTowerNumbers: " + std::to_string(n) + " rows asked, at most " +
                           std::to_string(kMaxTowerRows) + " are made");
        return {};
    }
    const std::span<const double> row = TowerRow(n);
    // Copied out, so the caller's numbers outlive a rebuild of the cache.
    return {row.begin(), row.end()};
}

glm::vec3 BezierUtils::GetAdvanceCurvePoint(std::span<const glm::vec3> points, float t) {
    if (points.empty()) {
        Engine::Log::Error("GetAdvanceCurvePoint: a curve needs at least one point");
        return glm::vec3(0.0f);
    }
    if (points.size() > static_cast<size_t>(kMaxTowerRows)) {
        Engine::Log::Error("GetAdvanceCurvePoint: " + std::to_string(points.size()) + " points, at most " +
                           std::to_string(kMaxTowerRows) + " are taken; the first point is returned");
        return points.front();
    }
    // NaN is tested first because clamp would pass it through.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (t == 0) return points.front();
    if (t == 1) return points.back();
    const int n = static_cast<int>(points.size());
    const std::span<const double> tower = TowerRow(n);
    const double u = t, v = 1.0 - u;
    glm::dvec3 sum(0.0);
    for (int i = 0; i < n; ++i) {
        // For three points at t = 0.5 the weights are 0.25, 0.5 and 0.25. They add up to 1, which
        // keeps the point within the hull of its control points.
        const double weight = tower[static_cast<size_t>(i)] * std::pow(u, i) * std::pow(v, n - 1 - i);
        sum += weight * glm::dvec3(points[static_cast<size_t>(i)]);
    }
    return glm::vec3(sum);
}

glm::vec3 BezierUtils::GetLinearPoint(glm::vec3 p1, glm::vec3 p2, float t) {
    const glm::vec3 points[] = {p1, p2};
    return GetAdvanceCurvePoint(points, t);
}

glm::vec3 BezierUtils::GetQuadraticCurvePoint(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
    const glm::vec3 points[] = {p1, p2, p3};
    return GetAdvanceCurvePoint(points, t);
}

glm::vec3 BezierUtils::GetCubicCurvePoint(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float t) {
    const glm::vec3 points[] = {p1, p2, p3, p4};
    return GetAdvanceCurvePoint(points, t);
}

glm::vec3 BezierUtils::GetPoint(std::span<const glm::vec3> path, float t) {
    if (path.empty()) {
        Engine::Log::Error("GetPoint: the path has no points");
        return glm::vec3(0.0f);
    }
    if (std::isnan(t)) t = 0;
    if (t <= 0) return path.front();
    if (t >= 1) return path.back();
    const float length = GetLength(path);
    // The negated comparison also catches a NaN length, and an infinite one would spoil the
    // fractions below.
    if (!(length > 0) || !std::isfinite(length)) {
        Engine::Log::Warning("GetPoint: the path has no length; its first point is taken");
        return path.front();
    }
    float startFraction = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const float segment = glm::distance(path[i], path[i + 1]) / length;
        const float endFraction = startFraction + segment;
        // With segments of length 3 and 1 and t = 0.875, the first ends at 0.75 and the second is
        // taken at (0.875 - 0.75) / 0.25 = 0.5, its middle. A segment of zero length never
        // divides: its end equals its start, which is not above t.
        if (endFraction > t) return glm::mix(path[i], path[i + 1], (t - startFraction) / segment);
        startFraction = endFraction;
    }
    // The fractions' rounding can leave their sum just below t: that is the end of the path.
    return path.back();
}

float BezierUtils::GetLength(std::span<const glm::vec3> path) {
    float length = 0;
    // Writing i + 1 < size() avoids the unsigned wrap that size() - 1 would give for an empty
    // path.
    for (size_t i = 0; i + 1 < path.size(); ++i) length += glm::distance(path[i], path[i + 1]);
    return length;
}

}  // namespace Vela::Tool
