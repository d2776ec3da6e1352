#pragma once
// Draws what the screen shows into a bitmap the size of the screen: the screen-space canvases in
// their sorting order (a nested canvas that overrides sorting in its own), each canvas's graphics
// in hierarchy order, clipped by the rectangle masks above them and by the shapes of the stencil
// masks above them (a `Mask` lets through what its own graphic covers, in proportion to its alpha;
// with `showMaskGraphic` off that graphic shapes the mask but is not drawn), and faded by their
// canvas groups. A world-space canvas is seen through its world camera (or the first enabled
// camera): its graphics' corners are projected to the camera's viewport, and a graphic with a
// corner outside the camera's depth range is skipped. Pictures are read from the engine's assets as PNG files and kept for the
// renderer's life; a picture that cannot be read is logged once and not drawn.
//
// Text is laid out at the size its rectangle has on the bitmap. Upright text (its rectangle
// unturned and evenly scaled) copies each glyph's coverage to whole pixels from the rectangle's
// top-left corner; any other is drawn glyph by glyph as a picture, bilinearly, each glyph's box
// mapped as its rectangle is (turned, stretched, or through the world camera), its shadow and
// outline offsets turning with it.
//
// A graphic that draws from its vertices (or has a mesh modifier) is drawn quad by quad: by its
// first texture coordinates from its texture (text: the font texture), or, where the second set
// spans an area, from its second texture; without a texture the quad is filled. A quad takes the
// colour of its first vertex.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Result.h"
#include "engine/render/Bitmap.h"

namespace Vela::Engine {

class CoverageMap;
class Engine;
class Graphic;
class Rasterizer;
class SceneObject;
class Sprite;
class Text;
struct GlyphBitmap;
struct Quad;
struct TextPlacement;
struct WorldView;

class ScreenRenderer {
public:
    explicit ScreenRenderer(Engine& engine) : m_engine(engine) {}

    // The screen as it is now, over `background`.
    Result<Bitmap> Render(Color background = {0, 0, 0, 1});

private:
    const Bitmap* Picture(const std::string& path);
    // The texture a sprite object shows, with `uv` set to the sprite's part of it; null when the
    // texture is gone.
    const Bitmap* SpritePicture(const Sprite& sprite, Rect& uv);
    void DrawGraphic(Rasterizer& raster, Graphic& graphic, const Quad& quad);
    void DrawText(Rasterizer& raster, Text& text, const Quad& quad);
    // One glyph of text that is not upright, its box's top-left at `at` in the text's layout.
    void DrawTurnedGlyph(Rasterizer& raster, const GlyphBitmap& glyph, const TextPlacement& placement,
                         glm::vec2 at, const Color& color);
    // The graphic's vertices (VertexStream.h), its rectangle on the bitmap being `quad`.
    void DrawMesh(Rasterizer& raster, Graphic& graphic, const Quad& quad);
    // The stencil of `masking`'s graphics drawn alone, within `outer` when there is one.
    std::shared_ptr<const CoverageMap> Stencil(SceneObject& masking, glm::vec2 origin,
                                               const std::shared_ptr<const CoverageMap>& outer);

    Engine& m_engine;
    // The camera projection of the world-space canvas being collected or drawn, or null.
    const WorldView* m_view = nullptr;
    std::map<std::string, Bitmap, std::less<>> m_pictures;
    std::set<std::string, std::less<>> m_missing;
    Bitmap m_glyphPicture;  // the turned glyph being drawn, at its top-left
};

}  // namespace Vela::Engine
