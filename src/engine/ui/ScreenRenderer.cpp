#include "engine/ui/ScreenRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/assets/AssetStore.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Sprite.h"
#include "engine/render/ViewFrustum.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Images.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextService.h"
#include "engine/ui/UiSystem.h"

namespace Vela::Engine {

// A camera's projection of world points to bitmap pixels (y down).
struct WorldView {
    glm::mat4 worldToCamera{1.0f};
    bool orthographic = false;
    float nearPlane = 0, farPlane = 0;
    glm::vec2 halfExtent{1.0f};  // of the view at distance 1 (perspective) or of the box (orthographic)
    Rect viewport;               // in bitmap pixels

    // Null for a camera that sees nothing.
    static std::shared_ptr<const WorldView> Of(const Camera& camera) {
        const ViewFrustum frustum = ViewFrustum::Of(camera);
        if (frustum.Empty()) return nullptr;
        auto view = std::make_shared<WorldView>();
        view->worldToCamera = frustum.WorldToCamera();
        view->orthographic = camera.orthographic;
        view->nearPlane = camera.nearClipPlane;
        view->farPlane = camera.farClipPlane;
        const float aspect = camera.Aspect();
        const float halfHeight = camera.orthographic
                                     ? camera.orthographicSize
                                     : std::tan(glm::radians(camera.fieldOfView) / 2);
        view->halfExtent = {halfHeight * aspect, halfHeight};
        const float width = float(Screen::Width()), height = float(Screen::Height());
        view->viewport = Rect{camera.rect.x * width, height - (camera.rect.y + camera.rect.height) * height,
                              camera.rect.width * width, camera.rect.height * height};
        return view;
    }

    // The point on the bitmap; none when it lies outside the depth range it sees (behind included).
    std::optional<glm::vec2> Project(const glm::vec3& world) const {
        const glm::vec4 c = worldToCamera * glm::vec4(world, 1.0f);
        if (!(c.z >= nearPlane) || !(c.z <= farPlane)) return std::nullopt;
        const float depth = orthographic ? 1.0f : c.z;
        const glm::vec2 ndc{c.x / (depth * halfExtent.x), c.y / (depth * halfExtent.y)};
        return glm::vec2(viewport.x + (ndc.x + 1) / 2 * viewport.width,
                         viewport.y + (1 - ndc.y) / 2 * viewport.height);
    }
};

namespace {

// Where a canvas's world x and y land on the bitmap (y down) in screen space: told by a graphic's
// quad, whose top-left corner is its rectangle's world top-left.
glm::vec2 CanvasOrigin(const RectTransform& rect, const Quad& quad, float height) {
    const glm::vec3 worldTopLeft = rect.WorldCorners()[1];
    return {quad.corners[0].x - worldTopLeft.x, height - quad.corners[0].y - worldTopLeft.y};
}

}  // namespace

// Where a point of a text's layout (pixels from its rectangle's top-left, y down) lands on the
// bitmap: through the rectangle's world matrix, then onto the screen or through a world-space
// canvas's camera.
struct TextPlacement {
    glm::mat4 world{1.0f};
    glm::vec2 topLeft{0.0f};  // the rectangle's, in its own units
    float unitsPerPixel = 1;  // of the rectangle, per layout pixel
    glm::vec2 origin{0.0f};   // the canvas's place on the bitmap (screen space)
    float height = 0;         // of the bitmap
    const WorldView* view = nullptr;
    glm::vec2 snap{0.0f};  // puts the layout's top-left on a whole pixel, as upright text is

    static TextPlacement Of(const RectTransform& rect, const Quad& quad, float scale, const WorldView* view) {
        TextPlacement placement;
        const Rect r = rect.GetRect();
        placement.world = rect.GetTransform().LocalToWorldMatrix();
        placement.topLeft = {r.x, r.y + r.height};
        // As the layout takes it: a scale that is not positive lays out at 1.
        placement.unitsPerPixel = std::isfinite(scale) && scale > 0 ? 1 / scale : 1;
        placement.height = float(Screen::Height());
        placement.origin = CanvasOrigin(rect, quad, placement.height);
        placement.view = view;
        if (const std::optional<glm::vec2> topLeft = placement.At({0, 0}))
            placement.snap = glm::round(*topLeft) - *topLeft;
        return placement;
    }

    std::optional<glm::vec2> At(glm::vec2 p) const {
        const glm::vec4 w =
            world * glm::vec4(topLeft.x + p.x * unitsPerPixel, topLeft.y - p.y * unitsPerPixel, 0, 1);
        if (view) {
            const std::optional<glm::vec2> seen = view->Project(glm::vec3(w));
            if (!seen) return std::nullopt;
            return *seen + snap;
        }
        return glm::vec2(w.x + origin.x, height - (w.y + origin.y)) + snap;
    }

    // Whether a layout box of `box` pixels lands on the bitmap unturned, unmirrored and evenly
    // scaled: its corners within a fiftieth of a pixel of that. A side of no length is measured
    // over one unit of the rectangle.
    bool Upright(glm::vec2 box) const {
        constexpr float kTolerance = 0.02f;
        const float bx = box.x > 0 ? box.x : 1 / unitsPerPixel, by = box.y > 0 ? box.y : 1 / unitsPerPixel;
        const auto p0 = At({0, 0}), px = At({bx, 0}), py = At({0, by}), pxy = At({bx, by});
        if (!p0 || !px || !py || !pxy) return false;
        const glm::vec2 across = *px - *p0, down = *py - *p0, skew = *pxy - *px - *py + *p0;
        const float perPixel = across.x / bx;  // how many bitmap pixels one layout pixel spans
        return perPixel > 0 && std::abs(across.y) <= kTolerance && std::abs(down.x) <= kTolerance &&
               std::abs(down.y - perPixel * by) <= kTolerance && std::abs(skew.x) <= kTolerance &&
               std::abs(skew.y) <= kTolerance;
    }
};

namespace {

struct DrawItem {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    std::optional<Rect> clip;                    // in bitmap pixels
    std::shared_ptr<const CoverageMap> stencil;  // the shapes of the masks above, or null
    glm::vec2 origin{0.0f};                      // the canvas camera's viewport origin on the screen
    std::shared_ptr<const WorldView> view;       // a world-space canvas's camera, or null
};

// The graphic's rectangle as a quad of bitmap pixels (y down).
Quad BitmapQuad(const RectTransform& rect, glm::vec2 origin, float height) {
    const auto c = rect.WorldCorners();  // lower left, upper left, upper right, lower right
    auto flip = [&](const glm::vec3& p) { return glm::vec2(p.x + origin.x, height - (p.y + origin.y)); };
    return Quad{{flip(c[1]), flip(c[2]), flip(c[3]), flip(c[0])}};
}

// Through a world-space canvas's camera; none when a corner is outside its depth range.
std::optional<Quad> PlacedQuad(const RectTransform& rect, glm::vec2 origin, float height, const WorldView* view) {
    if (!view) return BitmapQuad(rect, origin, height);
    const auto c = rect.WorldCorners();
    Quad quad;
    const int order[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        const std::optional<glm::vec2> p = view->Project(c[order[i]]);
        if (!p) return std::nullopt;
        quad.corners[i] = *p;
    }
    return quad;
}

Rect Bounds(const Quad& quad) {
    glm::vec2 lo = quad.corners[0], hi = quad.corners[0];
    for (const glm::vec2& p : quad.corners) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

struct Collector {
    using StencilMaker = std::function<std::shared_ptr<const CoverageMap>(
        SceneObject& masking, glm::vec2 origin, const std::shared_ptr<const CoverageMap>& outer)>;
    std::vector<DrawItem>& items;
    glm::vec2 origin;
    float height;
    const StencilMaker& makeStencil;
    std::shared_ptr<const WorldView> view;

    void Visit(SceneObject& object, int sortingOrder, std::optional<Rect> clip,
               std::shared_ptr<const CoverageMap> stencil, bool root) {
        if (!object.ActiveSelf()) return;
        if (!root)
            if (Ref<Canvas> nested = object.GetComponent<Canvas>();
                nested && nested->Enabled() && nested->overrideSorting)
                sortingOrder = nested->sortingOrder;
        Ref<RectTransform> rect = object.GetComponent<RectTransform>();
        const Ref<Mask> mask = object.GetComponent<Mask>();
        for (const Ref<Graphic>& graphic : object.GetComponents<Graphic>()) {
            if (!graphic->IsActiveAndEnabled()) continue;
            if (mask && mask->Enabled() && !mask->showMaskGraphic) continue;
            items.push_back({graphic.Get(), sortingOrder, clip, stencil, origin, view});
        }
        const bool clips = (object.GetComponent<RectMask>() && object.GetComponent<RectMask>()->Enabled()) ||
                           (mask && mask->Enabled());
        if (clips && rect) {
            const std::optional<Quad> placed = PlacedQuad(*rect, origin, height, view.get());
            const Rect own = placed ? Bounds(*placed) : Rect{0, 0, 0, 0};
            clip = clip ? Intersect(*clip, own) : own;
            // A stencil mask clips to its graphic's shape as well: what it covers, how much.
            if (mask && mask->Enabled()) stencil = makeStencil(object, origin, stencil);
        }
        for (const Ref<SceneObject>& child : object.Children())
            Visit(*child, sortingOrder, clip, stencil, false);
    }
};

}  // namespace

void ScreenRenderer::DrawText(Rasterizer& raster, Text& text, const Quad& quad) {
    Ref<RectTransform> rect = text.GetRectTransform();
    // Laid out in screen pixels: the canvas's scale is the rectangle's width on the screen per unit.
    const glm::vec2 size = rect->Size();
    const float scale = size.x > 0 ? glm::distance(quad.corners[0], quad.corners[1]) / size.x : 1.0f;
    TextService& service = m_engine.Ui().Text();
    auto laid = service.Layout(text.text, text.Settings(size.x, size.y, scale));
    if (!laid) return;
    const TextPlacement placement = TextPlacement::Of(*rect, quad, scale, m_view);
    // Upright text keeps the plain copy of each glyph's coverage to a whole pixel; turned (or
    // unevenly scaled, or seen at a slant) text is drawn glyph by glyph from the font texture.
    const bool upright = placement.Upright(size * scale);
    const Color tint = text.tint;
    auto draw = [&](glm::vec2 offset, const std::optional<Color>& effect) {
        for (const PlacedGlyph& glyph : laid->glyphs) {
            if (glyph.box) continue;
            std::shared_ptr<const GlyphBitmap> bitmap = service.Glyphs().Find(glyph.key);
            if (!bitmap || bitmap->width == 0 || bitmap->height == 0) continue;
            Color c = effect ? *effect
                             : Color{glyph.color.r * tint.r, glyph.color.g * tint.g, glyph.color.b * tint.b,
                                     glyph.color.a * tint.a};
            if (effect) c.a *= glyph.color.a;
            const glm::vec2 at = glm::vec2(float(glyph.x), float(glyph.y)) + offset;
            if (!upright) {
                DrawTurnedGlyph(raster, *bitmap, placement, at, c);
                continue;
            }
            auto coverage = CoverageMap::Create(bitmap->width, bitmap->height);
            if (!coverage) continue;
            std::copy(bitmap->coverage.begin(), bitmap->coverage.end(), coverage->Values().begin());
            raster.DrawCoverage(*coverage, quad.corners[0] + at, c);
        }
    };
    // Effects under the text: an outline to each diagonal, a shadow once (y up on the screen). The
    // offsets are the layout's, so they turn with the text.
    for (const Ref<Shadow>& effect : text.Owner().GetComponents<Shadow>()) {
        if (!effect->Enabled()) continue;
        const glm::vec2 d = effect->effectDistance * scale;
        if (effect->Type().IsA(TypeOf<Outline>())) {
            for (glm::vec2 corner :
                 {glm::vec2(d.x, -d.y), glm::vec2(-d.x, -d.y), glm::vec2(d.x, d.y), glm::vec2(-d.x, d.y)})
                draw(corner, effect->effectColor);
        } else {
            draw({d.x, -d.y}, effect->effectColor);
        }
    }
    draw({0, 0}, std::nullopt);
}

void ScreenRenderer::DrawTurnedGlyph(Rasterizer& raster, const GlyphBitmap& glyph,
                                     const TextPlacement& placement, glm::vec2 at, const Color& color) {
    // The glyph becomes a picture of its own (white, its coverage as alpha) rather than a place in
    // the font texture: packing one there could clear the texture under text meshes drawn later in
    // the frame. The picture's sides are powers of two, so the glyph's part of it is exact in uv.
    const int w = glyph.width, h = glyph.height;
    if (m_glyphPicture.Width() < w || m_glyphPicture.Height() < h) {
        const int side = int(std::bit_ceil(unsigned(std::max({w, h, m_glyphPicture.Width(), 16}))));
        auto made = Bitmap::Create(side, side, Rgba8{255, 255, 255, 0});
        if (!made) return;
        m_glyphPicture = std::move(*made);
    }
    for (int row = 0; row < h; ++row) {
        std::uint8_t* out = m_glyphPicture.Row(row);
        const std::uint8_t* in = glyph.coverage.data() + std::size_t(row) * std::size_t(w);
        for (int col = 0; col < w; ++col) out[col * 4 + 3] = in[col];
    }
    Quad target;
    const glm::vec2 corners[4] = {at, at + glm::vec2(w, 0), at + glm::vec2(w, h), at + glm::vec2(0, h)};
    for (int i = 0; i < 4; ++i) {
        const std::optional<glm::vec2> p = placement.At(corners[i]);
        if (!p) return;  // a glyph sticking out of its rectangle past the camera's depth range
        target.corners[i] = *p;
    }
    const Rect uv{0, 0, float(w) / float(m_glyphPicture.Width()), float(h) / float(m_glyphPicture.Height())};
    raster.DrawImage(m_glyphPicture, target, {color, uv, Sampling::Bilinear});
}

namespace {

bool HasMeshModifier(const Graphic& graphic) {
    bool found = false;
    graphic.Owner().ForEachComponent<MeshModifier>([&](const MeshModifier& modifier) {
        found = found || modifier.Enabled();
    });
    return found;
}

}  // namespace

void ScreenRenderer::DrawMesh(Rasterizer& raster, Graphic& graphic, const Quad& quad) {
    Ref<RectTransform> rect = graphic.GetRectTransform();
    if (!rect) return;
    const VertexStream& mesh = graphic.Mesh();
    // Local to bitmap pixels: the world matrix, then the canvas's place on the bitmap, which the
    // rectangle's quad tells (its top-left corner is the rectangle's world top-left).
    const glm::mat4& world = graphic.Owner().GetTransform().LocalToWorldMatrix();
    const float height = float(Screen::Height());
    const glm::vec2 origin = CanvasOrigin(*rect, quad, height);
    auto toBitmap = [&](const glm::vec3& p) {
        const glm::vec4 w = world * glm::vec4(p, 1.0f);
        if (m_view) {
            // The quad was placed, so its rectangle is in front; a vertex outside it lands far away.
            const std::optional<glm::vec2> seen = m_view->Project(glm::vec3(w));
            return seen ? *seen : glm::vec2(-1e6f);
        }
        return glm::vec2(w.x + origin.x, height - (w.y + origin.y));
    };
    const Bitmap* main = nullptr;
    if (graphic.Type().IsA(TypeOf<Text>())) {
        const Bitmap& fontTexture = m_engine.Ui().Text().Texture().Pixels();
        main = fontTexture.Empty() ? nullptr : &fontTexture;
    } else if (!graphic.MainTexture().empty()) {
        main = Picture(std::string(graphic.MainTexture()));
    }
    const Bitmap* second = graphic.SecondTexture().empty() ? nullptr : Picture(std::string(graphic.SecondTexture()));
    const Color tint = graphic.tint;
    const auto vertices = mesh.Vertices();
    const auto indices = mesh.Indices();
    for (std::size_t i = 0; i + 6 <= indices.size();) {
        // Two triangles (a, b, c) and (c, d, a) are the quad a, b, c, d (a triangle stream repeats
        // the shared corners as vertices of their own).
        if (!(vertices[indices[i + 3]] == vertices[indices[i + 2]]) ||
            !(vertices[indices[i + 5]] == vertices[indices[i]])) {
            i += 3;
            continue;
        }
        const std::array<const UiVertex*, 4> v{&vertices[indices[i]], &vertices[indices[i + 1]],
                                               &vertices[indices[i + 2]], &vertices[indices[i + 4]]};
        i += 6;
        const Color& first = v[0]->color;
        const Color color{first.r * tint.r, first.g * tint.g, first.b * tint.b, first.a * tint.a};
        glm::vec2 lo1 = v[0]->uv1, hi1 = v[0]->uv1, lo0 = v[0]->uv0, hi0 = v[0]->uv0;
        for (const UiVertex* corner : v) {
            lo1 = glm::min(lo1, corner->uv1), hi1 = glm::max(hi1, corner->uv1);
            lo0 = glm::min(lo0, corner->uv0), hi0 = glm::max(hi0, corner->uv0);
        }
        const bool fromSecond = second && hi1.x > lo1.x && hi1.y > lo1.y;
        const Bitmap* picture = fromSecond ? second : main;
        if (!picture) {
            raster.FillQuad(Quad{{toBitmap(v[0]->position), toBitmap(v[1]->position), toBitmap(v[2]->position),
                                  toBitmap(v[3]->position)}},
                            color);
            continue;
        }
        const bool useSecond = fromSecond;
        const glm::vec2 lo = useSecond ? lo1 : lo0, hi = useSecond ? hi1 : hi0;
        if (!(hi.x > lo.x && hi.y > lo.y)) continue;
        // The rasteriser maps its corners to the uv rectangle's top-left, top-right, bottom-right and
        // bottom-left; each is the vertex whose coordinates lie at that corner (a mirrored quad
        // comes out mirrored).
        auto cornerAt = [&](glm::vec2 wanted) {
            const UiVertex* best = v[0];
            float bestDistance = -1;
            for (const UiVertex* corner : v) {
                const float d = glm::distance(useSecond ? corner->uv1 : corner->uv0, wanted);
                if (bestDistance < 0 || d < bestDistance) best = corner, bestDistance = d;
            }
            return toBitmap(best->position);
        };
        const Quad target{{cornerAt({lo.x, hi.y}), cornerAt({hi.x, hi.y}), cornerAt({hi.x, lo.y}), cornerAt({lo.x, lo.y})}};
        raster.DrawImage(*picture, target, {color, {lo.x, 1 - hi.y, hi.x - lo.x, hi.y - lo.y}, Sampling::Bilinear});
    }
}

void ScreenRenderer::DrawGraphic(Rasterizer& raster, Graphic& graphic, const Quad& quad) {
    if (graphic.DrawsVertices() || HasMeshModifier(graphic)) {
        DrawMesh(raster, graphic, quad);
        return;
    }
    const Color color = graphic.DrawColor();
    const TypeInfo& type = graphic.Type();
    if (type.IsA(TypeOf<Image>())) {
        auto& image = static_cast<Image&>(graphic);
        ImageStyle style{color, {0, 0, 1, 1}, Sampling::Bilinear};
        const Bitmap* picture = nullptr;
        if (image.spriteObject) {
            picture = SpritePicture(*image.spriteObject, style.uv);
        } else if (image.sprite.path.empty()) {
            raster.FillQuad(quad, color);
        } else {
            picture = Picture(image.sprite.path);
        }
        if (picture) {
            // The drawn part of the picture in its pixels: all of it, or a sprite's rectangle.
            const float pictureWidth = style.uv.width * float(picture->Width());
            const float pictureHeight = style.uv.height * float(picture->Height());
            if (image.type == ImageType::Sliced) {
                raster.DrawSliced(*picture, Bounds(quad),
                                  {image.border.x, image.border.w, image.border.z, image.border.y}, style);
            } else if (image.type == ImageType::Filled) {
                raster.DrawFilled(*picture, quad, image.fillMethod, image.fillAmount, style);
            } else if (image.preserveAspect && pictureWidth > 0 && pictureHeight > 0) {
                // The picture's aspect, centred in the rectangle.
                const Rect box = Bounds(quad);
                const float aspect = pictureWidth / pictureHeight;
                float w = box.width, h = box.height;
                if (w / std::max(h, 1e-6f) > aspect)
                    w = h * aspect;
                else
                    h = w / aspect;
                raster.DrawImage(
                    *picture,
                    Quad::FromRect({box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h}), style);
            } else {
                raster.DrawImage(*picture, quad, style);
            }
        }
    } else if (type.IsA(TypeOf<RawImage>())) {
        auto& raw = static_cast<RawImage&>(graphic);
        if (const Bitmap* picture = raw.texture.path.empty() ? nullptr : Picture(raw.texture.path)) {
            // The uv rectangle counts from the lower left; the bitmap's from the top.
            const Rect uv{raw.uvRect.x, 1 - raw.uvRect.y - raw.uvRect.height, raw.uvRect.width,
                          raw.uvRect.height};
            raster.DrawImage(*picture, quad, {color, uv, Sampling::Bilinear});
        } else if (raw.texture.path.empty()) {
            raster.FillQuad(quad, color);
        }
    } else if (type.IsA(TypeOf<Text>())) {
        DrawText(raster, static_cast<Text&>(graphic), quad);
    } else if (type.IsA(TypeOf<ColorRect>())) {
        raster.FillQuad(quad, color);
    }
}

std::shared_ptr<const CoverageMap> ScreenRenderer::Stencil(SceneObject& masking, glm::vec2 origin,
                                                           const std::shared_ptr<const CoverageMap>& outer) {
    auto scratch = Bitmap::Create(Screen::Width(), Screen::Height(), Rgba8{0, 0, 0, 0});
    if (!scratch) return outer;
    Rasterizer raster(*scratch);
    const float height = float(Screen::Height());
    for (const Ref<Graphic>& graphic : masking.GetComponents<Graphic>()) {
        Ref<RectTransform> rect = graphic->GetRectTransform();
        if (!graphic->IsActiveAndEnabled() || !rect) continue;
        if (const std::optional<Quad> quad = PlacedQuad(*rect, origin, height, m_view))
            DrawGraphic(raster, *graphic, *quad);
    }
    auto stencil = std::make_shared<CoverageMap>(CoverageMap::FromAlpha(*scratch));
    // Nested masks: what both let through.
    if (outer)
        for (std::size_t i = 0; i < stencil->Values().size(); ++i)
            stencil->Values()[i] = static_cast<std::uint8_t>(stencil->Values()[i] * outer->Values()[i] / 255);
    return stencil;
}

const Bitmap* ScreenRenderer::SpritePicture(const Sprite& sprite, Rect& uv) {
    const Texture2D* texture = sprite.Texture().Get();
    if (!texture) return nullptr;
    // What the device shows: pixels set since the last upload are not drawn yet.
    const Bitmap& shown = texture->Shown();
    if (shown.Empty()) return nullptr;
    const Rect& r = sprite.TextureRect();
    const float width = float(shown.Width()), height = float(shown.Height());
    // The sprite's rectangle counts from the lower left; the bitmap's rows from the top.
    uv = Rect{r.x / width, 1 - (r.y + r.height) / height, r.width / width, r.height / height};
    return &shown;
}

const Bitmap* ScreenRenderer::Picture(const std::string& path) {
    if (auto found = m_pictures.find(path); found != m_pictures.end()) return &found->second;
    if (m_missing.count(path)) return nullptr;
    auto bytes = m_engine.Assets().Read(path);
    Result<Bitmap> picture = bytes ? DecodePng(*bytes) : Result<Bitmap>(Failure{bytes.Error()});
    if (!picture) {
        Log::Error("picture " + QuotedForLog(path) + " cannot be drawn: " + picture.Error());
        m_missing.insert(path);
        return nullptr;
    }
    return &m_pictures.emplace(path, std::move(*picture)).first->second;
}

Result<Bitmap> ScreenRenderer::Render(Color background) {
    const int width = Screen::Width(), height = Screen::Height();
    auto channel = [](float v) {
        return static_cast<std::uint8_t>(
            std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    auto made = Bitmap::Create(
        width, height,
        Rgba8{channel(background.r), channel(background.g), channel(background.b), channel(background.a)});
    if (!made) return made;
    Bitmap bitmap = std::move(*made);
    // Make sure what is drawn is laid out.
    m_engine.Ui().Layout();

    std::vector<DrawItem> items;
    const Collector::StencilMaker makeStencil = [this](SceneObject& masking, glm::vec2 at,
                                                       const std::shared_ptr<const CoverageMap>& outer) {
        return Stencil(masking, at, outer);
    };
    std::vector<Ref<Canvas>> roots;
    for (const Ref<Canvas>& canvas : m_engine.Ui().Canvases())
        if (canvas->IsRootCanvas() && canvas->Owner().ActiveInHierarchy())
            roots.push_back(canvas);
    for (const Ref<Canvas>& canvas : roots) {
        glm::vec2 origin{0.0f};
        std::optional<Rect> clip;
        std::shared_ptr<const WorldView> view;
        if (canvas->renderMode == RenderMode::WorldSpace) {
            // Seen through its camera, or the first enabled one; with no camera it is not seen.
            const Camera* camera = canvas->worldCamera.Get();
            if (!camera || !camera->IsActiveAndEnabled()) {
                camera = nullptr;
                for (const Ref<Camera>& candidate : m_engine.Rendering().Cameras())
                    if (candidate->IsActiveAndEnabled()) {
                        camera = candidate.Get();
                        break;
                    }
            }
            if (!camera) continue;
            view = WorldView::Of(*camera);
            if (!view) continue;
            clip = view->viewport;
        } else if (const Camera* camera = canvas->RenderCamera()) {
            origin = ViewportOrigin(camera);
            clip = Rect{origin.x, float(height) - origin.y - camera->rect.height * float(height),
                        camera->rect.width * float(width), camera->rect.height * float(height)};
        }
        m_view = view.get();
        Collector{items, origin, float(height), makeStencil, view}.Visit(canvas->Owner(), canvas->sortingOrder,
                                                                         clip, nullptr, true);
        m_view = nullptr;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });

    Rasterizer raster(bitmap);
    const CoverageMap* stencil = nullptr;
    for (const DrawItem& item : items) {
        if (item.stencil.get() != stencil) {
            stencil = item.stencil.get();
            if (stencil)
                raster.SetMask(*stencil);
            else
                raster.ClearMask();
        }
        Graphic& graphic = *item.graphic;
        Ref<RectTransform> rect = graphic.GetRectTransform();
        if (!rect) continue;
        if (item.clip) raster.PushClip(*item.clip);
        raster.SetOpacity(CanvasGroup::EffectiveAlpha(graphic.Owner()));
        m_view = item.view.get();
        // A world-space graphic with a corner behind the camera (or past its far plane) is not drawn.
        if (const std::optional<Quad> quad = PlacedQuad(*rect, item.origin, float(height), m_view))
            DrawGraphic(raster, graphic, *quad);
        m_view = nullptr;
        if (item.clip) raster.PopClip();
    }
    return bitmap;
}

}  // namespace Vela::Engine
