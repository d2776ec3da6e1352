/*
 * Converts colours between packed integers, hex text and float components. Both text parsers share
 * FromHex, which reads digit pairs through HexByte, while ColorToString scales its components
 * through ScaledByte.
 */
#include "util/ColorUtils.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace Vela::Tool {

namespace Detail {

int HexByte(std::string_view text, size_t at) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // A pair cut off by the end of the text is invalid; -1 cannot clash with a byte value of 0 to
    // 255.
    if (at + 2 > text.size()) return -1;
    const int high = digit(text[at]), low = digit(text[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

int ScaledByte(float value, bool round) {
    if (!(value > 0)) return 0;  // NaN too
    const float scaled = value * 255.0f;
    // Compared as a float before the conversion, because a huge or infinite value does not fit an
    // int.
    if (scaled >= 255.0f) return 255;
    // 0.5 scales to 127.5, which truncates to 127 and rounds to 128.
    return static_cast<int>(round ? std::lround(scaled) : std::trunc(scaled));
}

}  // namespace Detail

namespace {

Engine::Color FromHex(std::string_view text, std::string_view caller, size_t digits) {
    // Alpha starts at 255, so six digits, which fill only three bytes, give an opaque colour.
    int bytes[4] = {0, 0, 0, 255};
    // Only the first `digits` characters are read; longer text is accepted and its rest ignored.
    bool valid = text.size() >= digits;
    for (size_t i = 0; valid && i < digits / 2; ++i) {
        bytes[i] = Detail::HexByte(text, i * 2);
        valid = bytes[i] >= 0;
    }
    if (!valid) {
        Engine::Log::Error(std::string(caller) + ": " + Engine::QuotedForLog(text) + " is not a hex colour");
        return Engine::Color{1, 1, 1, 1};
    }
    return Engine::Color{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace

Color32 ColorUtils::ToColor(std::uint32_t HexVal) {
    // Each cast keeps the low byte: 0x11223344 shifted by 16 is 0x1122, which leaves 0x22 for
    // green.
    return Color32{static_cast<std::uint8_t>(HexVal >> 24), static_cast<std::uint8_t>(HexVal >> 16),
                   static_cast<std::uint8_t>(HexVal >> 8), static_cast<std::uint8_t>(HexVal)};
}

Color32 ColorUtils::RGBToColor(std::uint32_t HexVal) {
    // Bits above the lowest 24 are dropped.
    return Color32{static_cast<std::uint8_t>(HexVal >> 16), static_cast<std::uint8_t>(HexVal >> 8),
                   static_cast<std::uint8_t>(HexVal), 255};
}

Engine::Color ColorUtils::HexRGBAToColor(std::string_view hexRGBAStr) {
    return FromHex(hexRGBAStr, "HexRGBAToColor", 8);
}

Engine::Color ColorUtils::HexRGBToColor(std::string_view hexRGBStr) {
    return FromHex(hexRGBStr, "HexRGBToColor", 6);
}

std::string ColorUtils::ColorToString(Engine::Color color) {
    // The components 1, 0.5, 0, 1 give "ff7f00ff"; the zero padding keeps each at two digits.
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", Detail::ScaledByte(color.r, false),
                       Detail::ScaledByte(color.g, false), Detail::ScaledByte(color.b, false),
                       Detail::ScaledByte(color.a, false));
}

}  // namespace Vela::Tool
