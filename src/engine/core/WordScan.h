#pragma once
// Looking at text eight bytes at a time, for the hot scans of long lists (file lists check every
// path and cut every line at its bars).

#include <cstdint>
#include <cstring>

namespace Vela::Engine::WordScan {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// The eight bytes at `at`, whatever their alignment.
inline std::uint64_t Load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// `byte` in each of the eight.
constexpr std::uint64_t Repeated(unsigned char byte) {
    return kOnes * byte;
}

// Non-zero when a byte of `word` is zero. The lowest set bit is the high bit of the first zero
// byte (in memory order on a little-endian machine); bits above it may be set by a borrow.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}

}  // namespace Vela::Engine::WordScan
