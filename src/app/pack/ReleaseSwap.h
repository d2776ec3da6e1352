#pragma once
// Replaces the trees of a release as one step: a release is two trees (the server layout and the
// package), and a client or a server that finds a new one next to an old one gets lists that do
// not match the files. So either every tree is replaced or none is, even when the process is
// killed half-way:
//
//   - each tree is swapped with one atomic exchange of the two folders (renameat2), so a target
//     never stands empty, not even for a moment (a plain rename when there is no old tree);
//   - before the first swap, a journal naming every move and the identity (device and inode) of
//     each new tree is written next to the staged trees. A pack that is killed between two swaps
//     leaves the journal, and `FinishSwap` completes the swap from it: a target holding its new
//     tree (by identity) is done, the others are swapped now. The journal goes only once every
//     tree is in place, so a kill at any moment leaves a state the next pack finishes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

struct TreeMove {
    std::filesystem::path built;   // the new tree
    std::filesystem::path target;  // where it goes; what stands there now is the old tree (or nothing)
    std::filesystem::path aside;   // where the old tree waits; must not exist, on target's file system
};

struct SwapJournal {
    // The journal file (its folder must exist); empty: no journal (a kill is not survived).
    std::filesystem::path file;
    // Called after each rename of the swap with their count so far (tests stop the process there).
    std::function<void(std::size_t renames)> afterRename;
};

// Moves every built tree to its target and the old one to its aside. When a step fails, the steps
// done are undone in reverse order (best effort): each target holds its old tree again (or
// nothing, as before), each built tree is back where it was, the folders made for the targets are
// removed and the journal is removed. The error is the failed step's, with any step that could not
// be undone named after it (the journal then stays, for `FinishSwap`). On success the old trees
// are left at their asides for the caller to remove, and the journal is removed.
Engine::Status SwapIntoPlace(const std::vector<TreeMove>& moves, const SwapJournal& journal = {});

// Completes the swap of a journal a killed process left: every target then holds its new tree and
// the journal is removed. The journal lies in a folder others may write to, so every path it names
// must lie inside `root` (the output folder). Fails, leaving everything as it is, when the journal
// does not read, names a path outside `root`, or a tree is neither where the journal left it nor in
// place (moved by someone else).
Engine::Status FinishSwap(const std::filesystem::path& journalFile, const std::filesystem::path& root);

}  // namespace Vela::App::Pack
