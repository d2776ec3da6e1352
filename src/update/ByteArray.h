#pragma once
// The byte arrays the update tools take and give: compressed streams, archive contents, scrambled
// bundles. Inputs are taken as spans, so a file read as text or a slice of a buffer needs no copy.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Vela {

using ByteArray = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a string read from a file, seen as a byte array.
inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace Vela
