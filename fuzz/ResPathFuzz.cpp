// The asset map "resPath.txt" as the update server sends it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/ResPathTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = Qorvn::ParseResPath(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [path, info] : table.entries)
        if (info.AbPath.find("..") != std::string::npos && !info.AbPath.empty()) {
            // A bundle path that climbs out of the sandbox must have been refused.
            bool climbs = info.AbPath == ".." || info.AbPath.starts_with("../") ||
                          info.AbPath.find("/../") != std::string::npos || info.AbPath.ends_with("/..");
            if (climbs) __builtin_trap();
        }
    return 0;
}
