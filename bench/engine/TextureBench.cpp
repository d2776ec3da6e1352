// What a texture upload costs when an atlas gains one icon.

#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Texture2D.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;

constexpr int kAtlas = 1024, kIcon = 80;

}  // namespace

// One 80-pixel icon written into a 1024-pixel atlas and uploaded, against copying the icon's rows
// twice (into the texture's memory and into the device's copy): the upload sends the icon, not the
// atlas.
VELA_BENCH_FIGURE("render.atlas_one_icon_upload") {
    Engine::Engine engine;
    Engine::Ref<Engine::Texture2D> atlas = *Engine::Texture2D::Create(kAtlas, kAtlas, "atlas");
    const Engine::Bitmap icon = *Engine::Bitmap::Create(kIcon, kIcon, {200, 100, 50, 255});
    std::vector<std::uint8_t> memory(std::size_t(kAtlas) * kAtlas * 4), device(memory.size());
    int cell = 0;
    const auto timing = Bench::MeasurePair(
        [&] {
            cell = (cell + 1) % 12;
            (void)atlas->SetPixels(cell * kIcon, 0, icon);
            atlas->Apply();
        },
        [&] {
            cell = (cell + 1) % 12;
            const std::size_t rowBytes = std::size_t(kIcon) * 4;
            for (int row = 0; row < kIcon; ++row) {
                const std::size_t at = (std::size_t(row) * kAtlas + std::size_t(cell) * kIcon) * 4;
                std::memcpy(memory.data() + at, icon.Row(row), rowBytes);
                std::memcpy(device.data() + at, memory.data() + at, rowBytes);
            }
            benchmark::DoNotOptimize(device.data());
        });
    return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/icon", .target = 2};
}
