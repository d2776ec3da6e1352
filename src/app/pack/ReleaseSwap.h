#pragma once
// Replaces the trees of a release as one step: a release is two trees (the server layout and the
// package), and a client or a server that finds a new one next to an old one gets lists that do
// not match the files. So either every tree is replaced or none is.

#include <filesystem>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

struct TreeMove {
    std::filesystem::path built;   // the new tree
    std::filesystem::path target;  // where it goes; what stands there now is the old tree (or nothing)
    std::filesystem::path aside;   // where the old tree waits; must not exist, on target's file system
};

// Moves every old target aside first, then every built tree to its target. When a step fails, the
// steps done are undone in reverse order (best effort): each target holds its old tree again (or
// nothing, as before), each built tree is back where it was and the folders made for the targets
// are removed. The error is the failed step's, with any step that could not be undone named after
// it. On success the old trees are left at their asides for the caller to remove.
Engine::Status SwapIntoPlace(const std::vector<TreeMove>& moves);

}  // namespace Vela::App::Pack
