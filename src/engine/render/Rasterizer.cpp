#include "engine/render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Vela::Engine {
namespace {

// A pixel's centre is farther than this from an edge line only when the whole pixel is on one side.
constexpr double kHalfDiagonal = 0.70711;
constexpr int kSamplesPerSide = 4;

// The region of a quad that takes every point.
constexpr auto kAll = [](double, double) { return true; };

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const Color& c) {
    return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a);
}
bool Finite(const Rect& r) {
    return Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height);
}

Color Clamped(const Color& c) {
    return {std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f),
            std::clamp(c.a, 0.f, 1.f)};
}

// 0..1 to the nearest byte value.
std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.f, 1.f) * 255 + 0.5f);
}

// Clamps before converting, so huge coordinates cannot overflow an int.
int ClampToInt(double v, int low, int high) {
    return static_cast<int>(std::clamp(v, double(low), double(high)));
}

struct Point {
    double x, y;
};

double Cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
Point Minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

// An affine map from pixel space to the quad's (s, t) space, fixed by one triangle.
struct AffineMap {
    double sx, sy, s0, tx, ty, t0;
    Point Apply(Point p) const { return {sx * p.x + sy * p.y + s0, tx * p.x + ty * p.y + t0}; }
};

// The map taking triangle (a, b, c) to (sa, sb, sc); nothing for a degenerate triangle.
std::optional<AffineMap> TriangleMap(Point a, Point b, Point c, Point sa, Point sb, Point sc) {
    const Point e1 = Minus(b, a), e2 = Minus(c, a);
    const double det = Cross(e1, e2);
    if (std::abs(det) < 1e-12) return std::nullopt;
    // Barycentric weights of b and c: λb = cross(p−a, e2)/det, λc = cross(e1, p−a)/det.
    const double bx = e2.y / det, by = -e2.x / det, b0 = -(bx * a.x + by * a.y);
    const double cx = -e1.y / det, cy = e1.x / det, c0 = -(cx * a.x + cy * a.y);
    const Point db = Minus(sb, sa), dc = Minus(sc, sa);
    return AffineMap{db.x * bx + dc.x * cx, db.x * by + dc.x * cy, sa.x + db.x * b0 + dc.x * c0,
                     db.y * bx + dc.y * cx, db.y * by + dc.y * cy, sa.y + db.y * b0 + dc.y * c0};
}

// What the rasteriser needs of a convex quad: its edges as normalised lines (positive inside) and
// the pixel → (s, t) maps of its two triangles.
struct QuadShape {
    std::array<Point, 4> corners;
    std::array<Point, 4> edgeNormal;  // unit normal pointing inside
    std::array<double, 4> edgeOffset;
    std::array<bool, 4> edgeUsed;
    AffineMap first, second;  // triangles (0, 1, 2) and (0, 2, 3)
    double firstSide;         // the sign of corner 1 against the diagonal 0–2

    static std::optional<QuadShape> Make(const Quad& quad) {
        QuadShape shape{};
        for (int i = 0; i < 4; ++i) {
            if (!Finite(quad.corners[i].x) || !Finite(quad.corners[i].y)) return std::nullopt;
            shape.corners[i] = {quad.corners[i].x, quad.corners[i].y};
        }
        double area = 0;
        for (int i = 0; i < 4; ++i) area += Cross(shape.corners[i], shape.corners[(i + 1) % 4]);
        if (std::abs(area) < 1e-9) return std::nullopt;
        const double winding = area > 0 ? 1 : -1;
        for (int i = 0; i < 4; ++i) {
            const Point a = shape.corners[i], b = shape.corners[(i + 1) % 4], c = shape.corners[(i + 2) % 4];
            if (Cross(Minus(b, a), Minus(c, b)) * winding < -1e-9) return std::nullopt;  // not convex
            // Each line is computed from its endpoints in a fixed order, so a quad and its reverse
            // (or two quads sharing an edge) round alike and agree on samples lying on it.
            const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
            const Point from = swap ? b : a, edge = Minus(swap ? a : b, from);
            const double length = std::hypot(edge.x, edge.y);
            shape.edgeUsed[i] = length > 1e-12;
            if (!shape.edgeUsed[i]) continue;
            const double inward = swap ? -winding : winding;
            shape.edgeNormal[i] = {-edge.y * inward / length, edge.x * inward / length};
            shape.edgeOffset[i] = -(shape.edgeNormal[i].x * from.x + shape.edgeNormal[i].y * from.y);
        }
        const auto& p = shape.corners;
        auto first = TriangleMap(p[0], p[1], p[2], {0, 0}, {1, 0}, {1, 1});
        auto second = TriangleMap(p[0], p[2], p[3], {0, 0}, {1, 1}, {0, 1});
        if (!first && !second) return std::nullopt;
        shape.first = first ? *first : *second;
        shape.second = second ? *second : *first;
        shape.firstSide = Cross(Minus(p[2], p[0]), Minus(p[1], p[0]));
        return shape;
    }

    // The smallest signed distance from `p` to an edge line: negative outside the quad.
    double InsideDistance(Point p) const {
        double distance = 1e300;
        for (int i = 0; i < 4; ++i)
            if (edgeUsed[i])
                distance = std::min(distance, edgeNormal[i].x * p.x + edgeNormal[i].y * p.y + edgeOffset[i]);
        return distance;
    }

    // The pixels of row `y` whose centres are at least `margin` inside every edge, as [first, last)
    // within [x0, x1); empty when none are. Shrunk by a hair so rounding never lets one in too many.
    std::pair<int, int> Span(int y, int x0, int x1, double margin) const {
        double low = x0, high = x1;
        const double cy = y + 0.5;
        for (int i = 0; i < 4; ++i) {
            if (!edgeUsed[i]) continue;
            // n.x · (x + 0.5) + rest ≥ 0
            const double rest = edgeNormal[i].y * cy + edgeOffset[i] - margin;
            if (std::abs(edgeNormal[i].x) < 1e-12) {
                if (rest < 0) return {x0, x0};
                continue;
            }
            const double bound = -rest / edgeNormal[i].x - 0.5;
            if (edgeNormal[i].x > 0)
                low = std::max(low, std::ceil(bound + 1e-6));
            else
                high = std::min(high, std::floor(bound - 1e-6) + 1);
        }
        if (!(low < high)) return {x0, x0};
        return {static_cast<int>(low), static_cast<int>(high)};
    }

    Point Map(Point p) const {
        const double side = Cross(Minus(corners[2], corners[0]), Minus(p, corners[0]));
        return (side * firstSide >= 0 ? first : second).Apply(p);
    }
};

// A texel lookup in source pixel coordinates.
class Sampler {
public:
    Sampler(const Bitmap& source, const ImageStyle& style) : m_source(source), m_style(style) {
        m_tint = Clamped(style.tint);
        // Texels are read from the uv rectangle's pixels only, so a sprite in an atlas does not bleed
        // its neighbours in at its edges.
        const auto range = [](double from, double size, int pixels, int& low, int& high) {
            const double a = from * pixels, b = (from + size) * pixels;
            low = ClampToInt(std::floor(std::min(a, b)), 0, pixels - 1);
            high = std::max(low, ClampToInt(std::ceil(std::max(a, b)) - 1, 0, pixels - 1));
        };
        range(style.uv.x, style.uv.width, source.Width(), m_minX, m_maxX);
        range(style.uv.y, style.uv.height, source.Height(), m_minY, m_maxY);
        m_pixels = source.Row(0);
        m_stride = static_cast<std::size_t>(source.Width()) * Bitmap::kBytesPerPixel;
    }

    // The tinted colour at (s, t) of the style's uv rectangle.
    Color AtUv(double s, double t) const {
        const double u = m_style.uv.x + s * m_style.uv.width, v = m_style.uv.y + t * m_style.uv.height;
        return AtPixel(u * m_source.Width(), v * m_source.Height());
    }

    // The tinted colour at (px, py) in source pixels.
    Color AtPixel(double px, double py) const {
        Color c = m_style.sampling == Sampling::Nearest ? Nearest(px, py) : Bilinear(px, py);
        return {c.r * m_tint.r, c.g * m_tint.g, c.b * m_tint.b, c.a * m_tint.a};
    }

private:
    const std::uint8_t* Texel(int x, int y) const {
        x = std::clamp(x, m_minX, m_maxX);
        y = std::clamp(y, m_minY, m_maxY);
        return TexelInside(x, y);
    }
    const std::uint8_t* TexelInside(int x, int y) const {
        return m_pixels + static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x) * Bitmap::kBytesPerPixel;
    }

    Color Nearest(double px, double py) const {
        const std::uint8_t* p =
            Texel(ClampToInt(std::floor(px), m_minX, m_maxX), ClampToInt(std::floor(py), m_minY, m_maxY));
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }

    Color Bilinear(double px, double py) const {
        const double fx = std::clamp(px - 0.5, -1.0, double(m_source.Width())),
                     fy = std::clamp(py - 0.5, -1.0, double(m_source.Height()));
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double wx = fx - x0, wy = fy - y0;
        double r = 0, g = 0, b = 0, a = 0;
        const auto add = [&](const std::uint8_t* p, double weight) {
            const double alpha = p[3] * weight;
            r += p[0] * alpha;
            g += p[1] * alpha;
            b += p[2] * alpha;
            a += alpha;
        };
        // Inside the uv rectangle (most of an image) the four texels need no clamping.
        if (x0 >= m_minX && x0 < m_maxX && y0 >= m_minY && y0 < m_maxY) {
            const std::uint8_t* p = TexelInside(x0, y0);
            add(p, (1 - wx) * (1 - wy));
            add(p + Bitmap::kBytesPerPixel, wx * (1 - wy));
            add(p + m_stride, (1 - wx) * wy);
            add(p + m_stride + Bitmap::kBytesPerPixel, wx * wy);
        } else {
            add(Texel(x0, y0), (1 - wx) * (1 - wy));
            add(Texel(x0 + 1, y0), wx * (1 - wy));
            add(Texel(x0, y0 + 1), (1 - wx) * wy);
            add(Texel(x0 + 1, y0 + 1), wx * wy);
        }
        if (a <= 0) return {0, 0, 0, 0};
        return {float(r / a / 255), float(g / a / 255), float(b / a / 255), float(a / 255)};
    }

    const Bitmap& m_source;
    const ImageStyle& m_style;
    const std::uint8_t* m_pixels = nullptr;
    std::size_t m_stride = 0;
    Color m_tint;
    int m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
};

// Maps a distance along one side of a nine-slice target to the source, both measured from the
// region's start: the border parts unscaled (or shrunk together when the target is too small), the
// middle stretched.
struct SliceAxis {
    double targetSize, sourceSize, low, high, scale;

    SliceAxis(double target, double source, float lowBorder, float highBorder)
        : targetSize(target), sourceSize(source) {
        low = Finite(lowBorder) ? std::clamp<double>(lowBorder, 0, source) : 0;
        high = Finite(highBorder) ? std::clamp<double>(highBorder, 0, source - low) : 0;
        scale = low + high > target ? target / (low + high) : 1;
    }

    double ToSource(double d) const {
        const double targetLow = low * scale, targetHigh = high * scale;
        if (d < targetLow) return d / scale;
        if (d > targetSize - targetHigh) return sourceSize - (targetSize - d) / scale;
        const double middle = targetSize - targetLow - targetHigh;
        if (middle <= 0) return low;
        return low + (d - targetLow) * (sourceSize - low - high) / middle;
    }
};

}  // namespace

Quad Quad::FromRect(const Rect& rect) {
    const float x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    return {{glm::vec2{rect.x, rect.y}, {x1, rect.y}, {x1, y1}, {rect.x, y1}}};
}

Rasterizer::Rasterizer(Bitmap& target) : m_target(target) {}

Rasterizer::PixelBox Rasterizer::ClipBox() const {
    if (!m_clips.empty()) return m_clips.back();
    return {0, 0, m_target.Width(), m_target.Height()};
}

void Rasterizer::PushClip(const Rect& rect) {
    PixelBox box = ClipBox();
    if (!Finite(rect) || rect.width <= 0 || rect.height <= 0) {
        box = {};
    } else {
        // A pixel is inside when its centre is: the first centre at or after the edge.
        const double x0 = std::ceil(double(rect.x) - 0.5), x1 = std::ceil(double(rect.x) + rect.width - 0.5);
        const double y0 = std::ceil(double(rect.y) - 0.5), y1 = std::ceil(double(rect.y) + rect.height - 0.5);
        box.x0 = std::max(box.x0, ClampToInt(x0, 0, m_target.Width()));
        box.x1 = std::min(box.x1, ClampToInt(x1, 0, m_target.Width()));
        box.y0 = std::max(box.y0, ClampToInt(y0, 0, m_target.Height()));
        box.y1 = std::min(box.y1, ClampToInt(y1, 0, m_target.Height()));
    }
    m_clips.push_back(box);
}

void Rasterizer::PopClip() {
    if (m_clips.empty()) throw std::logic_error("PopClip without a matching PushClip");
    m_clips.pop_back();
}

void Rasterizer::SetMask(CoverageMap mask) {
    if (mask.Width() != m_target.Width() || mask.Height() != m_target.Height())
        throw std::invalid_argument("a stencil mask must have the size of the target image");
    m_mask = std::move(mask);
}

void Rasterizer::SetOpacity(float opacity) {
    m_opacity = Finite(opacity) ? std::clamp(opacity, 0.f, 1.f) : 0.f;
}

namespace {

// Straight-alpha source-over of `color` at `alpha` (> 0) onto the pixel at `p`.
[[gnu::always_inline]] inline void BlendPixel(std::uint8_t* p, const Color& color, float alpha) {
    if (alpha >= 1) {
        p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b), p[3] = 255;
        return;
    }
    const float dstAlpha = p[3] / 255.f;
    const float keep = dstAlpha * (1 - alpha);
    const float outAlpha = alpha + keep;
    const auto channel = [&](float source, std::uint8_t destination) {
        return ToByte((source * alpha + destination / 255.f * keep) / outAlpha);
    };
    p[0] = channel(color.r, p[0]);
    p[1] = channel(color.g, p[1]);
    p[2] = channel(color.b, p[2]);
    p[3] = ToByte(outAlpha);
}

}  // namespace

void Rasterizer::Blend(int x, int y, const Color& color, float coverage) {
    float alpha = color.a * coverage * m_opacity;
    if (m_mask) alpha *= m_mask->At(x, y) / 255.f;
    if (!(alpha > 0)) return;
    BlendPixel(m_target.Row(y) + static_cast<std::size_t>(x) * Bitmap::kBytesPerPixel, color, alpha);
}

template <class Accept, class Shade>
void Rasterizer::DrawQuad(const Quad& quad, Region region, const Accept& accept, const Shade& shade) {
    if (m_opacity <= 0) return;
    const auto shape = QuadShape::Make(quad);
    if (!shape) return;
    double minX = shape->corners[0].x, maxX = minX, minY = shape->corners[0].y, maxY = minY;
    for (const Point& p : shape->corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    PixelBox box = ClipBox();
    box.x0 = std::max(box.x0, ClampToInt(std::floor(minX), 0, m_target.Width()));
    box.x1 = std::min(box.x1, ClampToInt(std::ceil(maxX), 0, m_target.Width()));
    box.y0 = std::max(box.y0, ClampToInt(std::floor(minY), 0, m_target.Height()));
    box.y1 = std::min(box.y1, ClampToInt(std::ceil(maxY), 0, m_target.Height()));
    if (box.Empty()) return;

    const auto inside = [&](Point p) {
        const Point st = shape->Map(p);
        return shape->InsideDistance(p) >= 0 && accept(st.x, st.y);
    };
    const auto shadeAt = [&](Point p) {
        const Point st = shape->Map(p);
        return shade(std::clamp(st.x, 0.0, 1.0), std::clamp(st.y, 0.0, 1.0));
    };
    for (int y = box.y0; y < box.y1; ++y) {
        // The run of pixels wholly inside the quad needs no edge tests.
        const auto [first, last] = region == Region::Whole ? shape->Span(y, box.x0, box.x1, kHalfDiagonal)
                                                           : std::pair{box.x0, box.x0};
        // Most of a large quad: the row found once and each pixel blended in place.
        if (first < last) {
            std::uint8_t* row = m_target.Row(y);
            for (int x = first; x < last; ++x) {
                const Color color = shadeAt({x + 0.5, y + 0.5});
                float alpha = color.a * m_opacity;
                if (m_mask) alpha *= m_mask->At(x, y) / 255.f;
                if (alpha > 0) BlendPixel(row + static_cast<std::size_t>(x) * Bitmap::kBytesPerPixel, color, alpha);
            }
        }
        for (int x = box.x0; x < box.x1; ++x) {
            if (x == first && first < last) {
                x = last - 1;
                continue;
            }
            const Point centre{x + 0.5, y + 0.5};
            const double distance = shape->InsideDistance(centre);
            if (distance < -kHalfDiagonal) continue;
            float coverage = 1;
            // Inside every edge by half a diagonal, the whole pixel is in the quad; a convex region of
            // it holds the pixel when it holds the pixel's corners.
            const bool wholly =
                distance >= kHalfDiagonal &&
                (region == Region::Whole || (region == Region::Convex && inside({double(x), double(y)}) &&
                                             inside({x + 1.0, double(y)}) && inside({double(x), y + 1.0}) &&
                                             inside({x + 1.0, y + 1.0})));
            if (!wholly) {
                int hits = 0;
                for (int j = 0; j < kSamplesPerSide; ++j)
                    for (int i = 0; i < kSamplesPerSide; ++i)
                        hits += inside({x + (i + 0.5) / kSamplesPerSide, y + (j + 0.5) / kSamplesPerSide});
                if (hits == 0) continue;
                coverage = float(hits) / (kSamplesPerSide * kSamplesPerSide);
            }
            Blend(x, y, shadeAt(centre), coverage);
        }
    }
}

void Rasterizer::FillQuad(const Quad& quad, const Color& color) {
    if (!Finite(color)) return;
    const Color c = Clamped(color);
    DrawQuad(quad, Region::Whole, kAll, [&](double, double) { return c; });
}

void Rasterizer::DrawImage(const Bitmap& source, const Quad& quad, const ImageStyle& style) {
    if (source.Empty() || !Finite(style.tint) || !Finite(style.uv)) return;
    const Sampler sampler(source, style);
    DrawQuad(quad, Region::Whole, kAll, [&](double s, double t) { return sampler.AtUv(s, t); });
}

void Rasterizer::DrawSliced(const Bitmap& source, const Rect& target, const SliceBorders& borders,
                            const ImageStyle& style) {
    if (source.Empty() || !Finite(target) || target.width <= 0 || target.height <= 0 || !Finite(style.tint) ||
        !Finite(style.uv) || style.uv.width <= 0 || style.uv.height <= 0)
        return;
    const double regionX = double(style.uv.x) * source.Width(),
                 regionY = double(style.uv.y) * source.Height();
    const SliceAxis across(target.width, double(style.uv.width) * source.Width(), borders.left,
                           borders.right);
    const SliceAxis down(target.height, double(style.uv.height) * source.Height(), borders.top,
                         borders.bottom);
    const Sampler sampler(source, style);
    DrawQuad(Quad::FromRect(target), Region::Whole, kAll, [&](double s, double t) {
        return sampler.AtPixel(regionX + across.ToSource(s * across.targetSize),
                               regionY + down.ToSource(t * down.targetSize));
    });
}

void Rasterizer::DrawFilled(const Bitmap& source, const Quad& quad, FillMethod method, float amount,
                            const ImageStyle& style) {
    if (source.Empty() || !Finite(amount) || amount <= 0 || !Finite(style.tint) || !Finite(style.uv)) return;
    const double filled = std::min(amount, 1.f);
    const Sampler sampler(source, style);
    const auto shade = [&](double s, double t) { return sampler.AtUv(s, t); };
    switch (method) {
        case FillMethod::Horizontal:
            DrawQuad(
                quad, Region::Convex, [&](double s, double) { return s <= filled; }, shade);
            break;
        case FillMethod::Vertical:
            DrawQuad(
                quad, Region::Convex, [&](double, double t) { return t >= 1 - filled; }, shade);
            break;
        case FillMethod::Radial360: {
            const double sweep = filled * 2 * std::numbers::pi;
            const auto accept = [&](double s, double t) {
                // Clockwise on screen (y down) from the top: the angle of (dx, −dy) from the vertical.
                double angle = std::atan2(s - 0.5, 0.5 - t);
                if (angle < 0) angle += 2 * std::numbers::pi;
                return angle <= sweep;
            };
            // A wedge wider than half a turn is not convex: then every pixel it touches is sampled.
            const Region region = filled >= 1 ? Region::Whole : filled <= 0.5 ? Region::Convex : Region::Any;
            DrawQuad(quad, region, accept, shade);
            break;
        }
    }
}

void Rasterizer::DrawCoverage(const CoverageMap& coverage, glm::vec2 position, const Color& color) {
    if (coverage.Width() == 0 || coverage.Height() == 0 || !Finite(position.x) || !Finite(position.y) ||
        !Finite(color) || m_opacity <= 0)
        return;
    const Color c = Clamped(color);
    // Positions far outside the target clamp to a box just beyond it, which leaves nothing to draw.
    const int limit = 2 * kMaxBitmapDimension;
    const int left = ClampToInt(std::round(double(position.x)), -limit, limit);
    const int top = ClampToInt(std::round(double(position.y)), -limit, limit);
    PixelBox box = ClipBox();
    box.x0 = std::max(box.x0, left);
    box.y0 = std::max(box.y0, top);
    box.x1 = std::min(box.x1, left + coverage.Width());
    box.y1 = std::min(box.y1, top + coverage.Height());
    for (int y = box.y0; y < box.y1; ++y) {
        const std::uint8_t* row = coverage.Row(y - top);
        for (int x = box.x0; x < box.x1; ++x)
            if (std::uint8_t value = row[x - left]) Blend(x, y, c, value / 255.f);
    }
}

}  // namespace Vela::Engine
