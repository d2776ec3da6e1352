// Zip archives as the package and the server carry them: the first entry of an archive in memory,
// and a whole archive extracted into a folder. Entry names are outside input: nothing may be
// written outside the destination, however an entry is named.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "update/CompressUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using Vela::Common::zip::CompressUtil;
    Vela::Fuzz::QuietLog();
    constexpr std::uint64_t kCap = 1u << 20;
    if (CompressUtil::ICDecompressFromZlib(Vela::ByteView(data, size), kCap).size() > kCap) __builtin_trap();

    const fs::path scratch = Vela::Fuzz::FreshScratch("zip_reader");
    const fs::path archive = scratch / "archive.zip";
    const fs::path destination = scratch / "out" / "inner";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    (void)CompressUtil::DecompressFromZlib(archive.string(), destination.string(), {}, kCap);
    // Only the archive and the destination's own folders may stand beside what was extracted.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(scratch, fs::directory_options::none, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        if (path == archive || path == scratch / "out" || path == destination) continue;
        auto [end, at] = std::mismatch(destination.begin(), destination.end(), path.begin(), path.end());
        if (end != destination.end()) __builtin_trap();
    }
    return 0;
}
