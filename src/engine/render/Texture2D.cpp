/*
 * Keeps two bitmaps of equal size, the written pixels and the shown ones. SetPixels writes to the
 * first and widens a changed rectangle; Apply copies that rectangle to the second, counts its
 * bytes and empties it. Callers count rows from the bottom, while the bitmaps and the rectangle
 * count from the top, so SetPixels and GetPixel flip y.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Asset.h"
#include "engine/core/LogText.h"
#include "engine/render/PngCodec.h"

namespace Vela::Engine {

// m_shown is copied from the member, because the parameter has been moved from by then; this
// relies on m_pixels being declared first.
Texture2D::Texture2D(Bitmap pixels, std::string name)
    : Asset(std::move(name)), m_pixels(std::move(pixels)), m_shown(m_pixels), m_uploads(1) {}

Result<Ref<Texture2D>> Texture2D::Create(int width, int height, std::string name) {
    auto pixels = Bitmap::Create(width, height, Rgba8{0, 0, 0, 0});
    if (!pixels) return Failure{"texture " + QuotedForLog(name) + ": " + pixels.Error()};
    return MakeAsset<Texture2D>(std::move(*pixels), std::move(name));
}

Result<Ref<Texture2D>> Texture2D::FromBitmap(Bitmap pixels, std::string name) {
    return MakeAsset<Texture2D>(std::move(pixels), std::move(name));
}

Result<Ref<Texture2D>> Texture2D::FromPng(std::string_view png, std::string name) {
    auto pixels = DecodePng(png);
    if (!pixels) return Failure{"image " + QuotedForLog(name) + ": " + pixels.Error()};
    return FromBitmap(std::move(*pixels), std::move(name));
}

Status Texture2D::SetPixels(int x, int y, const Bitmap& block) {
    // Subtracting x from the width, once x is known not to be negative, avoids the overflow that x
    // + width could hit.
    if (x < 0 || y < 0 || block.Width() > Width() - x || block.Height() > Height() - y)
        return Failure{"a " + std::to_string(block.Width()) + "x" + std::to_string(block.Height()) +
                       " block at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") does not fit in the " + std::to_string(Width()) + "x" + std::to_string(Height()) +
                       " texture " + QuotedForLog(Name())};
    if (block.Empty()) return {};
    const std::size_t rowBytes = std::size_t(block.Width()) * Bitmap::kBytesPerPixel;
    // Bitmap rows run top first; texture row y counts from the bottom.
    for (int row = 0; row < block.Height(); ++row) {
        // With height 64, y = 8 and a 16-row block, row 0 goes to texture row 23, which is bitmap
        // row 40, and row 15 to bitmap row 55.
        const int textureRow = y + block.Height() - 1 - row;
        std::memcpy(m_pixels.Row(Height() - 1 - textureRow) + std::size_t(x) * Bitmap::kBytesPerPixel,
                    block.Row(row), rowBytes);
    }
    m_changed.Add(x, Height() - y - block.Height(), block.Width(), block.Height());
    return {};
}

Rgba8 Texture2D::GetPixel(int x, int y) const {
    return m_pixels.At(x, Height() - 1 - y);
}

void Texture2D::ChangedArea::Add(int x, int y, int width, int height) {
    // Merging with the all-zero empty area would pull left and top to 0, so the first change
    // replaces it.
    if (Empty()) {
        *this = {x, y, x + width, y + height};
        return;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + width);
    bottom = std::max(bottom, y + height);
}

void Texture2D::Apply() {
    if (m_changed.Empty()) return;
    const std::size_t offset = std::size_t(m_changed.left) * Bitmap::kBytesPerPixel;
    const std::size_t rowBytes = std::size_t(m_changed.right - m_changed.left) * Bitmap::kBytesPerPixel;
    for (int row = m_changed.top; row < m_changed.bottom; ++row)
        std::memcpy(m_shown.Row(row) + offset, m_pixels.Row(row) + offset, rowBytes);
    m_uploadedBytes += rowBytes * std::size_t(m_changed.bottom - m_changed.top);
    m_changed = {};
    ++m_uploads;
}

}  // namespace Vela::Engine
