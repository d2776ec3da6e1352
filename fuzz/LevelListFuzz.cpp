// The split package's level list ("filesList.txt"): lines grouped into levels, each with its files'
// paths and sizes. An accepted list has one path array and one size array per level, sizes that
// fit 31 bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "update/AppSplitUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    const std::string_view text = Vela::Fuzz::Text(data, size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<int> levels;
    std::vector<std::vector<std::string>> paths;
    std::vector<std::vector<std::int32_t>> sizes;
    if (!Vela::AppSplitUtil::SplitPackByLevel(lines, levels, paths, sizes)) return 0;
    if (levels.size() != paths.size() || paths.size() != sizes.size()) __builtin_trap();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].size() != sizes[i].size()) __builtin_trap();
        for (std::int32_t bytes : sizes[i])
            if (bytes < 0) __builtin_trap();
    }
    return 0;
}
