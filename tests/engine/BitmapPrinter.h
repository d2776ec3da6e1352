#pragma once
// Test failure output for images: their size and the pixels that matter, not the object's bytes.

#include <ostream>

#include "engine/render/Bitmap.h"

namespace Vela::Engine {

inline void PrintTo(const Bitmap& image, std::ostream* out) {
    *out << image.Width() << "x" << image.Height() << " image";
    if (image.Empty()) return;
    const auto print = [&](int x, int y) {
        const Rgba8 p = image.At(x, y);
        *out << " (" << x << "," << y << ")=" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ","
             << int(p.a);
    };
    print(0, 0);
    print(image.Width() / 2, image.Height() / 2);
    print(image.Width() - 1, image.Height() - 1);
}

}  // namespace Vela::Engine
