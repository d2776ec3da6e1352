/*
 * Lists the files below a source folder as pairs of a release path and the file to read.
 * ListSourceFiles makes the root canonical and hands it to a Walker; Walk reads one folder and
 * passes its entries to Visit, which goes back into Walk for a folder and to VisitLink for a link.
 * Visit and VisitLink append to one shared vector, and the first failure travels back up the
 * recursion and ends the listing.
 */
#include "app/pack/SourceTree.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::App::Pack {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
    return Engine::QuotedForLog(text, 400);
}

// `path` lies inside `root` (both absolute and normal).
bool IsInside(const fs::path& path, const fs::path& root) {
    // Compared part by part, not as text: "/a/bc" is not inside "/a/b", because the parts "bc" and
    // "b" differ. The root counts as inside itself.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

class Walker {
public:
    explicit Walker(fs::path root) : m_root(std::move(root)) {}

    Engine::Status Walk(const fs::path& folder, const std::string& relative) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error)
            return Engine::Failure{"cannot read the folder " + Engine::PathForLog(folder) + ": " +
                                   error.message()};
        std::vector<fs::directory_entry> entries;
        // On an error `increment` makes the iterator the end iterator, so the loop just stops; the
        // check after it keeps a half-read folder from passing as a complete one.
        for (; it != fs::directory_iterator(); it.increment(error)) entries.push_back(*it);
        if (error)
            return Engine::Failure{"cannot read the folder " + Engine::PathForLog(folder) + ": " +
                                   error.message()};
        // The system lists a folder in no fixed order; sorting makes the first refused entry the
        // same on every run. It does not give the final order: the walk puts "a/x" before "a.txt",
        // while byte order puts "a.txt" first, as "." comes before "/".
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().native();
            const std::string path = relative.empty() ? name : relative + "/" + name;
            // Tested before the name check, so a hidden name with a "|" is skipped, not refused; a
            // hidden folder is left out with all it holds.
            if (name.starts_with('.')) continue;
            if (!IsListSafeName(name))
                return Engine::Failure{
                    "the name " + Quoted(path) +
                    " cannot be released: names may not hold \"|\", a backslash, a line feed or "
                    "another control character, and must be UTF-8"};
            if (Engine::Status status = Visit(entry, path); !status) return status;
        }
        return {};
    }

    std::vector<SourceFile> files;

private:
    Engine::Status Visit(const fs::directory_entry& entry, const std::string& path) {
        std::error_code error;
        // `symlink_status` looks at the link itself. With `status` a link to a folder would look
        // like a folder and be walked, endlessly if it led back to a parent.
        const fs::file_status own = entry.symlink_status(error);
        if (error) return Engine::Failure{"cannot read " + Quoted(path) + ": " + error.message()};
        if (fs::is_symlink(own)) return VisitLink(entry.path(), path);
        if (fs::is_directory(own)) return Walk(entry.path(), path);
        if (!fs::is_regular_file(own))
            return Engine::Failure{Quoted(path) + " is not a regular file (a device, pipe or socket)"};
        files.push_back({path, entry.path()});
        return {};
    }

    Engine::Status VisitLink(const fs::path& link, const std::string& path) {
        std::error_code error;
        // Resolves a whole chain of links, and fails on a dangling one or a loop. The result can
        // be compared with `m_root` only because that is canonical too.
        const fs::path target = fs::canonical(link, error);
        if (error) return Engine::Failure{"the link " + Quoted(path) + " points nowhere: " + error.message()};
        if (!IsInside(target, m_root))
            return Engine::Failure{"the link " + Quoted(path) + " leaves the source folder (it points to " +
                                   Engine::PathForLog(target) + ")"};
        if (fs::is_directory(target, error))
            return Engine::Failure{"the link " + Quoted(path) +
                                   " points to a folder; only links to files are followed"};
        if (!fs::is_regular_file(target, error))
            return Engine::Failure{"the link " + Quoted(path) + " does not point to a regular file"};
        files.push_back({path, target});
        return {};
    }

    fs::path m_root;
};

}  // namespace

bool IsListSafeName(std::string_view name) {
    if (name.empty() || name.find_first_of("|\\") != std::string_view::npos) return false;
    // EscapeForLog changes exactly the control characters and the bytes that are not UTF-8.
    return Engine::EscapeForLog(name, std::numeric_limits<std::size_t>::max()) == name;
}

Engine::Result<std::vector<SourceFile>> ListSourceFiles(const fs::path& root) {
    std::error_code error;
    const fs::file_status status = fs::status(root, error);
    if (!fs::exists(status))
        return Engine::Failure{"the source folder " + Engine::PathForLog(root) + " does not exist"};
    if (!fs::is_directory(status))
        return Engine::Failure{"the source " + Engine::PathForLog(root) + " is a file, not a folder"};
    const fs::path canonical = fs::canonical(root, error);
    if (error)
        return Engine::Failure{"cannot read the source folder " + Engine::PathForLog(root) + ": " +
                               error.message()};
    Walker walker(canonical);
    if (Engine::Status walked = walker.Walk(canonical, ""); !walked) return Engine::Failure{walked.Error()};
    if (walker.files.empty())
        return Engine::Failure{"the source folder " + Engine::PathForLog(root) + " holds no file to pack"};
    // The walk sorts each folder by name; sorting the whole paths makes the order independent of
    // how "/" compares with the characters of names.
    std::sort(walker.files.begin(), walker.files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    // `files` is a member, so without the move the vector would be copied.
    return std::move(walker.files);
}

}  // namespace Vela::App::Pack
