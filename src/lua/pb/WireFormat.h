#pragma once
// The protobuf wire format's primitives, over plain byte ranges.

#include <cstdint>
#include <cstring>
#include <string>

namespace Vela::LuaPb::Wire {

enum Type : std::uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kLength = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5
};

// Field numbers are 29 bits.
constexpr std::uint64_t kMaxFieldNumber = (std::uint64_t{1} << 29) - 1;

// False when the input ends inside the varint or it runs past ten bytes.
inline bool ReadVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& value) {
    if (p < end && *p < 0x80) {
        value = *p++;
        return true;
    }
    std::uint64_t result = 0;
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
        const std::uint8_t byte = *p++;
        result |= std::uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) {
            value = result;
            return true;
        }
    }
    return false;
}

template <class Integer>
bool ReadFixed(const std::uint8_t*& p, const std::uint8_t* end, Integer& value) {
    if (static_cast<size_t>(end - p) < sizeof(Integer)) return false;
    // The wire is little-endian, as are the machines this runs on.
    std::memcpy(&value, p, sizeof(Integer));
    p += sizeof(Integer);
    return true;
}

inline std::int32_t ZigZagDecode32(std::uint32_t value) {
    return static_cast<std::int32_t>((value >> 1) ^ (~(value & 1) + 1));
}
inline std::int64_t ZigZagDecode64(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}
inline std::uint32_t ZigZagEncode32(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}
inline std::uint64_t ZigZagEncode64(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

inline void WriteVarint(std::string& out, std::uint64_t value) {
    char bytes[10];
    size_t size = 0;
    while (value >= 0x80) {
        bytes[size++] = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    bytes[size++] = static_cast<char>(value);
    out.append(bytes, size);
}

inline void WriteTag(std::string& out, std::uint32_t number, Type type) {
    WriteVarint(out, (std::uint64_t{number} << 3) | type);
}

template <class Integer>
void WriteFixed(std::string& out, Integer value) {
    char bytes[sizeof(Integer)];
    std::memcpy(bytes, &value, sizeof(Integer));
    out.append(bytes, sizeof(Integer));
}

// Puts the varint length of everything written since `start` in front of it.
inline void InsertLength(std::string& out, size_t start) {
    std::uint64_t length = out.size() - start;
    char bytes[10];
    size_t size = 0;
    while (length >= 0x80) {
        bytes[size++] = static_cast<char>(length | 0x80);
        length >>= 7;
    }
    bytes[size++] = static_cast<char>(length);
    out.insert(start, bytes, size);
}

}  // namespace Vela::LuaPb::Wire
