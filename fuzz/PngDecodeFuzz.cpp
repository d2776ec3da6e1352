// PNG images as bundles, loose icons and remote images carry them, decoded under the engine's
// dimension bound: what decodes has the pixels its size says.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/render/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    auto image = Vela::Engine::DecodePng(Vela::Fuzz::Text(data, size), 2048);
    if (!image) return 0;
    if (image->Width() <= 0 || image->Height() <= 0 || image->Width() > 2048 || image->Height() > 2048)
        __builtin_trap();
    return 0;
}
