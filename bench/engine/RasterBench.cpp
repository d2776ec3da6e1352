// Figures of the UI rasteriser: what its geometry, clipping and sampling add to the blending itself.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/Rasterizer.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

constexpr int kWidth = 1280, kHeight = 720;

// The least a translucent full-screen fill can do: the same straight-alpha source-over per pixel,
// in a plain loop over the bytes.
void BlendEveryPixel(Engine::Bitmap& image, Engine::Color color) {
    std::uint8_t* p = image.Bytes().data();
    const std::size_t size = image.Bytes().size();
    for (std::size_t i = 0; i < size; i += 4) {
        const float keep = p[i + 3] / 255.f * (1 - color.a);
        const float out = color.a + keep;
        const auto channel = [&](float source, std::uint8_t destination) {
            return static_cast<std::uint8_t>((source * color.a + destination / 255.f * keep) / out * 255 +
                                             0.5f);
        };
        p[i] = channel(color.r, p[i]);
        p[i + 1] = channel(color.g, p[i + 1]);
        p[i + 2] = channel(color.b, p[i + 2]);
        p[i + 3] = static_cast<std::uint8_t>(out * 255 + 0.5f);
    }
}

}  // namespace

// A half-transparent full-screen quad through the rasteriser, against the bare blend loop.
VELA_BENCH_FIGURE("render.fill_1280x720") {
    Engine::Bitmap ours = *Engine::Bitmap::Create(kWidth, kHeight, {10, 20, 30, 255});
    Engine::Bitmap reference = ours;
    Engine::Rasterizer raster(ours);
    const Engine::Color color{0.8f, 0.4f, 0.2f, 0.5f};
    auto timing = Bench::MeasurePair(
        [&] {
            raster.FillQuad(Engine::Quad::FromRect({0, 0, kWidth, kHeight}), color);
        },
        [&] { BlendEveryPixel(reference, color); });
    return {.vela = timing.vela / 1e6, .reference = timing.reference / 1e6, .unit = "ms/fill", .target = 2.5};
}

// A full-screen image drawn bilinearly from a 256×256 source, against the same area filled: what
// texture sampling costs on top of blending.
VELA_BENCH_FIGURE("render.image_bilinear_1280x720") {
    Engine::Bitmap target = *Engine::Bitmap::Create(kWidth, kHeight, {10, 20, 30, 255});
    Engine::Bitmap source = *Engine::Bitmap::Create(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            source.Set(x, y,
                       {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), std::uint8_t(128 + x / 2)});
    Engine::Rasterizer raster(target);
    const auto screen = Engine::Quad::FromRect({0, 0, kWidth, kHeight});
    auto timing = Bench::MeasurePair([&] { raster.DrawImage(source, screen); },
                                     [&] {
                                         raster.FillQuad(screen, {0.8f, 0.4f, 0.2f, 0.5f});
                                     });
    return {.vela = timing.vela / 1e6, .reference = timing.reference / 1e6, .unit = "ms/draw", .target = 6};
}
