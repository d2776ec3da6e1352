#pragma once
// Colour conversions between packed numbers, hex text and colours. Float colours have components
// 0..1; Color32 has bytes. Given to scripts.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Geometry.h"

namespace Vela::Tool {

struct Color32 {
    static constexpr std::string_view kTypeName = "Color32";
    static constexpr bool kValueStruct = true;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

class ColorUtils {
public:
    static constexpr std::string_view kTypeName = "ColorUtils";

    // 0xRRGGBBAA.
    static Color32 ToColor(std::uint32_t HexVal);
    // 0xRRGGBB, opaque.
    static Color32 RGBToColor(std::uint32_t HexVal);
    // "RRGGBBAA" / "RRGGBB" (opaque) in either case. Text that is shorter or holds a character that
    // is not a hex digit gives opaque white, with an error line naming it.
    static Engine::Color HexRGBAToColor(std::string_view hexRGBAStr);
    static Engine::Color HexRGBToColor(std::string_view hexRGBStr);
    // Components × 255, truncated, as lower-case hex of at least two digits each, R G B A. Values
    // outside 0..1 count as the nearest end (NaN as 0).
    static std::string ColorToString(Engine::Color color);
};

namespace Detail {
// The byte written by two hex digits at `at`, or -1.
int HexByte(std::string_view text, size_t at);
// `value` × 255 clamped to 0..255 (NaN: 0), truncated or rounded to the nearest.
int ScaledByte(float value, bool round);
}  // namespace Detail

}  // namespace Vela::Tool
