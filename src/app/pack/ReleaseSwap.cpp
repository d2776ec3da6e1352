#include "app/pack/ReleaseSwap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::App::Pack {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// A folder's identity, which a rename keeps: how a journal tells a new tree from an old one.
struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> IdentityOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return Identity{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

std::string Reason(int error) { return std::generic_category().message(error); }

// Swaps the two folders in one step; false with errno set when the file system cannot.
bool Exchange(const fs::path& a, const fs::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// The journal: one line per tree, "<device> <inode>" and then the three paths, each on a line of its
// own (paths may hold blanks, but no line feed: the packer's paths are checked names).
struct JournalTree {
    TreeMove move;
    Identity built;
};

Engine::Status WriteJournal(const fs::path& file, const std::vector<JournalTree>& trees) {
    std::string text;
    for (const JournalTree& tree : trees) {
        for (const fs::path& path : {tree.move.built, tree.move.target, tree.move.aside})
            if (path.native().find('\n') != std::string::npos)
                return Engine::Failure{"the path " + Engine::PathForLog(path) + " holds a line feed"};
        // Absolute: the process that finishes the swap may run in another folder.
        text += std::to_string(tree.built.device) + " " + std::to_string(tree.built.inode) + "\n" +
                fs::absolute(tree.move.built).native() + "\n" + fs::absolute(tree.move.target).native() + "\n" +
                fs::absolute(tree.move.aside).native() + "\n";
    }
    // Whole or not at all: written beside, then renamed into place.
    const fs::path partial = file.native() + ".tmp";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) return Engine::Failure{"cannot write the swap journal " + Engine::PathForLog(partial)};
    }
    std::error_code error;
    fs::rename(partial, file, error);
    if (error) return Engine::Failure{"cannot write the swap journal " + Engine::PathForLog(file) + ": " + error.message()};
    return {};
}

Engine::Result<std::vector<JournalTree>> ReadJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Engine::Failure{"cannot read the swap journal " + Engine::PathForLog(file)};
    std::vector<JournalTree> trees;
    std::string identity, built, target, aside;
    while (std::getline(in, identity)) {
        if (!std::getline(in, built) || !std::getline(in, target) || !std::getline(in, aside))
            return Engine::Failure{"the swap journal " + Engine::PathForLog(file) + " is cut short"};
        JournalTree tree{{built, target, aside}, {}};
        std::istringstream numbers(identity);
        if (!(numbers >> tree.built.device >> tree.built.inode))
            return Engine::Failure{"the swap journal " + Engine::PathForLog(file) + " does not read"};
        trees.push_back(std::move(tree));
    }
    if (trees.empty()) return Engine::Failure{"the swap journal " + Engine::PathForLog(file) + " is empty"};
    return trees;
}

class Swap {
public:
    explicit Swap(const SwapJournal& journal) : m_journal(journal) {}

    Engine::Status Run(const std::vector<TreeMove>& moves) {
        std::vector<JournalTree> trees;
        for (const TreeMove& move : moves) trees.push_back({move, IdentityOf(move.built).value_or(Identity{})});
        for (const TreeMove& move : moves)
            if (Engine::Status folders = MakeParent(move.target); !folders) return Undone(folders.Error());
        if (!m_journal.file.empty())
            if (Engine::Status written = WriteJournal(m_journal.file, trees); !written) return Undone(written.Error());
        for (const TreeMove& move : moves) {
            const bool replacing = Exists(move.target);
            if (Engine::Status moved = PutInPlace(move.built, move.target); !moved)
                return Undone("cannot move the release to " + Engine::PathForLog(move.target) + ": " + moved.Error());
            if (!replacing) continue;
            // The old tree now stands where the new one was built.
            if (Engine::Status moved = Rename(move.built, move.aside); !moved)
                return Undone("cannot move the old " + Engine::PathForLog(move.target) + " aside: " + moved.Error());
        }
        RemoveJournal();
        return {};
    }

private:
    struct Step {
        fs::path from;
        fs::path to;
        bool exchanged = false;
    };

    // The new tree into place: exchanged with the old one, or renamed when there is none (or the
    // file system cannot exchange, where the old one goes aside first for a moment).
    Engine::Status PutInPlace(const fs::path& built, const fs::path& target) {
        if (!Exists(target)) return Rename(built, target);
        if (Exchange(built, target)) {
            Done({built, target, true});
            return {};
        }
        const int error = errno;
        if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return Engine::Failure{Reason(error)};
        const fs::path parked = built.native() + ".old";
        if (Engine::Status moved = Rename(target, parked); !moved) return moved;
        if (Engine::Status moved = Rename(built, target); !moved) return moved;
        return Rename(parked, built);
    }

    Engine::Status Rename(const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::rename(from, to, error);
        if (error) return Engine::Failure{error.message()};
        Done({from, to, false});
        return {};
    }

    void Done(Step step) {
        m_steps.push_back(std::move(step));
        if (m_journal.afterRename) m_journal.afterRename(m_steps.size());
    }

    void RemoveJournal() {
        if (m_journal.file.empty()) return;
        std::error_code ignored;
        fs::remove(m_journal.file, ignored);
    }

    // Makes the missing folders above `target`, remembered so that an undo removes them again.
    Engine::Status MakeParent(const fs::path& target) {
        std::vector<fs::path> missing;
        for (fs::path folder = target.parent_path(); !folder.empty() && !Exists(folder);
             folder = folder.parent_path()) {
            missing.push_back(folder);
            if (folder == folder.parent_path()) break;
        }
        if (Engine::Status made = Engine::CreateFolders(target.parent_path()); !made) return made;
        m_made.insert(m_made.end(), missing.rbegin(), missing.rend());
        return {};
    }

    Engine::Status Undone(std::string error) {
        bool whole = true;
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
            std::error_code failed;
            if (step->exchanged) {
                if (!Exchange(step->from, step->to)) failed = std::error_code(errno, std::generic_category());
            } else {
                fs::rename(step->to, step->from, failed);
            }
            if (failed) {
                whole = false;
                error += "; undoing it, " + Engine::PathForLog(step->to) + " could not be moved back to " +
                         Engine::PathForLog(step->from) + ": " + failed.message();
            }
        }
        // Deepest first; a folder that is not empty (something else went there) stays.
        for (auto folder = m_made.rbegin(); folder != m_made.rend(); ++folder) {
            std::error_code ignored;
            fs::remove(*folder, ignored);
        }
        // Undone whole, the journal has nothing left to finish; otherwise the next pack finishes it.
        if (whole) RemoveJournal();
        return Engine::Failure{std::move(error)};
    }

    const SwapJournal& m_journal;
    std::vector<Step> m_steps;    // in the order done
    std::vector<fs::path> m_made;  // in the order made
};

}  // namespace

Engine::Status SwapIntoPlace(const std::vector<TreeMove>& moves, const SwapJournal& journal) {
    return Swap(journal).Run(moves);
}

Engine::Status FinishSwap(const fs::path& journalFile, const fs::path& root) {
    auto trees = ReadJournal(journalFile);
    if (!trees) return Engine::Failure{trees.Error()};
    // Links resolved: a link inside the root must not lead a rename out of it.
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::absolute(root), error);
    for (const JournalTree& tree : *trees)
        for (const fs::path& path : {tree.move.built, tree.move.target, tree.move.aside}) {
            const fs::path normal = fs::weakly_canonical(path, error);
            auto [baseEnd, pathAt] = std::mismatch(base.begin(), base.end(), normal.begin(), normal.end());
            if (!path.is_absolute() || baseEnd != base.end() || pathAt == normal.end())
                return Engine::Failure{"the swap journal " + Engine::PathForLog(journalFile) + " names " +
                                       Engine::PathForLog(path) + ", which is not inside " + Engine::PathForLog(root)};
        }
    // Check every tree before moving any, so a journal that does not fit changes nothing.
    std::vector<const JournalTree*> pending;
    for (const JournalTree& tree : *trees) {
        if (IdentityOf(tree.move.target) == tree.built) continue;
        if (IdentityOf(tree.move.built) != tree.built)
            return Engine::Failure{"the swap journal " + Engine::PathForLog(journalFile) + " names the release at " +
                                   Engine::PathForLog(tree.move.built) + ", which is neither there nor at " +
                                   Engine::PathForLog(tree.move.target)};
        pending.push_back(&tree);
    }
    for (const JournalTree* tree : pending) {
        if (Engine::Status folders = Engine::CreateFolders(tree->move.target.parent_path()); !folders) return folders;
        if (!Exists(tree->move.target)) {
            std::error_code error;
            fs::rename(tree->move.built, tree->move.target, error);
            if (error)
                return Engine::Failure{"cannot move the release to " + Engine::PathForLog(tree->move.target) + ": " +
                                       error.message()};
        } else if (!Exchange(tree->move.built, tree->move.target)) {
            return Engine::Failure{"cannot move the release to " + Engine::PathForLog(tree->move.target) + ": " +
                                   Reason(errno)};
        }
    }
    std::error_code ignored;
    fs::remove(journalFile, ignored);
    return {};
}

}  // namespace Vela::App::Pack
