#pragma once
// A texture: RGBA8 pixels in main memory and the copy the graphics device shows. Changes to the
// pixels reach what is drawn only through `Apply`, the upload; headless, the device copy is kept in
// memory and uploads are counted, so tests and benchmarks see what a device would be sent.
//
// Coordinates follow texture convention: (0, 0) is the lower-left pixel, y grows upwards.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"
#include "engine/render/Bitmap.h"

namespace Vela::Engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture2D : public Asset {
public:
    static constexpr std::string_view kTypeName = "Texture2D";

    // A transparent `width` × `height` texture, or a failure for a size out of bounds.
    static Result<Ref<Texture2D>> Create(int width, int height, std::string name = {});
    // A texture of a PNG file's pixels (already uploaded); a failure names `name` and the fault.
    static Result<Ref<Texture2D>> FromPng(std::string_view png, std::string name);
    static Result<Ref<Texture2D>> FromBitmap(Bitmap pixels, std::string name);

    int Width() const { return m_pixels.Width(); }
    int Height() const { return m_pixels.Height(); }

    // The pixels as last written (rows top first, as Bitmap keeps them).
    const Bitmap& Pixels() const { return m_pixels; }
    // Copies `block` with its lower-left corner at texture pixel (x, y); fails, changing nothing,
    // when it does not fit inside the texture.
    Status SetPixels(int x, int y, const Bitmap& block);
    // The colour at texture pixel (x, y), lower-left origin.
    Rgba8 GetPixel(int x, int y) const;

    // Uploads the pixels changed since the last upload: the smallest rectangle holding every
    // change, not the whole texture (an atlas gaining one icon sends that icon); nothing when none
    // changed.
    void Apply();
    bool NeedsUpload() const { return !m_changed.Empty(); }
    std::uint64_t UploadCount() const { return m_uploads; }
    // Pixel bytes sent by all uploads since the texture was made (its first full copy not counted).
    std::uint64_t UploadedBytes() const { return m_uploadedBytes; }
    // What the device shows, and a number that grows with every upload (renderers cache by it).
    const Bitmap& Shown() const { return m_shown; }
    std::uint64_t ShownVersion() const { return m_uploads; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    bool mipmaps = false;

    explicit Texture2D(Bitmap pixels, std::string name);

private:
    // Columns [left, right) and bitmap rows [top, bottom) (top first, as Bitmap counts them).
    struct ChangedArea {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
        void Add(int x, int y, int width, int height);
    };

    Bitmap m_pixels;
    Bitmap m_shown;
    ChangedArea m_changed;
    std::uint64_t m_uploads = 0;
    std::uint64_t m_uploadedBytes = 0;
};

}  // namespace Vela::Engine
