#pragma once
// The asset map "resPath.txt": one line per asset, "assetPath|abPath|assetName". Carriage returns
// are removed, the text is split at line feeds, lines with fewer than three fields are skipped and
// a later line for the same asset path replaces the earlier one. A line whose bundle path would
// leave the sandbox (absolute, "..", a drive letter) is skipped and counted, so one bad line costs
// only itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/AssetTypes.h"

namespace Qorvn {

struct ResPathTable {
    std::unordered_map<std::string, SPathInfo> entries;
    std::size_t refusedLines = 0;  // lines whose bundle path leaves the sandbox
    std::string firstRefused;      // the first of them, for the log
};

ResPathTable ParseResPath(std::string_view text);

}  // namespace Qorvn
