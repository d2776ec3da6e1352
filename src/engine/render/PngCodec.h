#pragma once
// PNG files of RGBA8 images, through libspng.
//
// Decoding takes any PNG colour type and bit depth and converts it to RGBA8 (palette and grey
// expanded, a transparency chunk applied, 16-bit channels reduced to 8). Outside input is checked
// before it costs memory: the header's width and height are compared with `maxDimension` (at most
// kMaxBitmapDimension) before the pixel buffer is allocated, and truncated or corrupt data is a
// failure that names the reason.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/render/Bitmap.h"

namespace Vela::Engine {

// The PNG file bytes of `image` (8-bit RGBA, not interlaced). Fails for an empty image.
Result<std::string> EncodePng(const Bitmap& image);

// The image stored in PNG file `bytes`.
Result<Bitmap> DecodePng(std::string_view bytes, int maxDimension = kMaxBitmapDimension);

// Encodes `image` and writes it to `path` with WriteFileAtomic (the old file stays whole on failure).
Status WritePng(const std::filesystem::path& path, const Bitmap& image);

}  // namespace Vela::Engine
