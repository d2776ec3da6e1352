// gzip and zlib streams as the server and the sandbox hand them over, inflated under a small cap
// so a stream that would grow without bound is refused rather than filling memory.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "update/CompressUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Vela::Common::zip::CompressUtil;
    Vela::Fuzz::QuietLog();
    constexpr std::uint64_t kCap = 1u << 20;
    const Vela::ByteView bytes(data, size);
    if (CompressUtil::DecompressFromGzip(bytes, kCap).size() > kCap) __builtin_trap();
    if (CompressUtil::DecompressFromZlib(bytes, kCap).size() > kCap) __builtin_trap();
    return 0;
}
