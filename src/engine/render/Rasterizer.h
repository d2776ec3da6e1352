#pragma once
// A software rasteriser for UI drawing into an RGBA8 Bitmap.
//
// Conventions:
//  - Coordinates are pixels as floats, x right, y down; pixel (x, y) covers [x, x+1) × [y, y+1) and
//    is sampled at its centre (x + 0.5, y + 0.5).
//  - Colours are straight-alpha floats 0..1 (`Color`), clamped; the target holds straight alpha too.
//    Every draw blends source-over: out.a = a + dst.a·(1−a), out.rgb = (rgb·a + dst.rgb·dst.a·(1−a)) / out.a.
//  - Quads are convex, corners in order around the quad, either winding: corner 0 shows the source's
//    (u0, v0), 1 (u1, v0), 2 (u1, v1), 3 (u0, v1) — for an upright rectangle top-left, top-right,
//    bottom-right, bottom-left. A parallelogram (any rotated or scaled rectangle) maps exactly; a
//    general convex quad maps through its two triangles split at the diagonal 0–2.
//  - Edges are antialiased by 4 × 4 subpixel samples on pixels an edge crosses; pixels wholly inside
//    are covered without sampling.
//  - Textures are sampled bilinearly (on premultiplied texels, so transparent texels do not darken
//    their neighbours) or nearest; only the uv rectangle's pixels are read, coordinates beyond it clamp
//    to its edge pixels.
//  - Every draw is clipped by the clip stack (a pixel is inside a clip rectangle when its centre is),
//    by the stencil mask (its value scales coverage) and scaled by the opacity (canvas-group alpha).
//  - Non-finite coordinates, colours or amounts, empty or inverted rectangles, degenerate or
//    non-convex quads draw nothing. The work of a draw is bounded by the target pixels it can touch.

#include <array>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Geometry.h"
#include "engine/render/CoverageMap.h"
#include "engine/render/Bitmap.h"

namespace Vela::Engine {

struct Quad {
    std::array<glm::vec2, 4> corners{};

    // The corners of an upright rectangle: top-left, top-right, bottom-right, bottom-left.
    static Quad FromRect(const Rect& rect);
};

enum class Sampling { Nearest, Bilinear };

// How a filled image grows with its amount: horizontal from the left edge, vertical from the bottom
// edge, radial clockwise from the top around the centre.
enum class FillMethod { Horizontal, Vertical, Radial360 };

struct ImageStyle {
    Color tint;           // multiplied into every texel, alpha included
    Rect uv{0, 0, 1, 1};  // the part of the source drawn, in 0..1 of its size; (0, 0) is top-left
    Sampling sampling = Sampling::Bilinear;
};

// Nine-slice borders in source pixels, measured inside the style's uv rectangle.
struct SliceBorders {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class Rasterizer {
public:
    // Draws into `target`, which must outlive the rasteriser.
    explicit Rasterizer(Bitmap& target);

    // Rectangle masks: a pushed rectangle is intersected with the one below it. Popping an empty
    // stack is a programming error and throws.
    void PushClip(const Rect& rect);
    void PopClip();
    int ClipDepth() const { return static_cast<int>(m_clips.size()); }

    // The stencil mask: a coverage map the size of the target (another size throws
    // std::invalid_argument); each pixel's value scales what a draw covers there.
    void SetMask(CoverageMap mask);
    void ClearMask() { m_mask.reset(); }
    const CoverageMap* Mask() const { return m_mask ? &*m_mask : nullptr; }

    // Multiplies the alpha of every draw (canvas-group alpha); clamped to 0..1, NaN counts as 0.
    void SetOpacity(float opacity);
    float Opacity() const { return m_opacity; }

    void FillQuad(const Quad& quad, const Color& color);
    void DrawImage(const Bitmap& source, const Quad& quad, const ImageStyle& style = {});

    // Nine-slice: corners drawn at their source size, edges stretched along their side, the centre
    // both ways. When `target` is smaller than two borders, the corners shrink in proportion. The
    // style's uv rectangle must have a positive size (a mirrored nine-slice draws nothing).
    void DrawSliced(const Bitmap& source, const Rect& target, const SliceBorders& borders,
                    const ImageStyle& style = {});

    // Draws the part of the image that `amount` (0..1) of `method` fills.
    void DrawFilled(const Bitmap& source, const Quad& quad, FillMethod method, float amount,
                    const ImageStyle& style = {});

    // A glyph: `coverage` placed with its top-left at `position` (rounded to whole pixels) in `color`.
    void DrawCoverage(const CoverageMap& coverage, glm::vec2 position, const Color& color);

private:
    // Half-open pixel ranges [x0, x1) × [y0, y1).
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
    };

    // The part of a quad a draw covers, in its (s, t) space 0..1: all of it, a convex part, or any.
    enum class Region { Whole, Convex, Any };

    template <class Accept, class Shade>
    void DrawQuad(const Quad& quad, Region region, const Accept& accept, const Shade& shade);
    void Blend(int x, int y, const Color& color, float coverage);
    PixelBox ClipBox() const;

    Bitmap& m_target;
    std::vector<PixelBox> m_clips;
    std::optional<CoverageMap> m_mask;
    float m_opacity = 1;
};

}  // namespace Vela::Engine
