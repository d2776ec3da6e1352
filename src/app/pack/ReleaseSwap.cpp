#include "app/pack/ReleaseSwap.h"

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

class Swap {
public:
    Engine::Status Run(const std::vector<TreeMove>& moves) {
        for (const TreeMove& move : moves) {
            if (Engine::Status folders = MakeParent(move.target); !folders) return Undone(folders.Error());
            if (!Exists(move.target)) continue;
            if (Engine::Status moved = Rename(move.target, move.aside); !moved)
                return Undone("cannot move the old " + Engine::PathForLog(move.target) +
                              " aside: " + moved.Error());
        }
        for (const TreeMove& move : moves)
            if (Engine::Status moved = Rename(move.built, move.target); !moved)
                return Undone("cannot move the release to " + Engine::PathForLog(move.target) + ": " +
                              moved.Error());
        return {};
    }

private:
    struct Renamed {
        fs::path from;
        fs::path to;
    };

    Engine::Status Rename(const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::rename(from, to, error);
        if (error) return Engine::Failure{error.message()};
        m_renamed.push_back({from, to});
        return {};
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
        for (auto step = m_renamed.rbegin(); step != m_renamed.rend(); ++step) {
            std::error_code failed;
            fs::rename(step->to, step->from, failed);
            if (failed)
                error += "; undoing it, " + Engine::PathForLog(step->to) + " could not be moved back to " +
                         Engine::PathForLog(step->from) + ": " + failed.message();
        }
        // Deepest first; a folder that is not empty (something else went there) stays.
        for (auto folder = m_made.rbegin(); folder != m_made.rend(); ++folder) {
            std::error_code ignored;
            fs::remove(*folder, ignored);
        }
        return Engine::Failure{std::move(error)};
    }

    std::vector<Renamed> m_renamed;  // in the order done
    std::vector<fs::path> m_made;    // in the order made
};

}  // namespace

Engine::Status SwapIntoPlace(const std::vector<TreeMove>& moves) {
    return Swap().Run(moves);
}

}  // namespace Vela::App::Pack
