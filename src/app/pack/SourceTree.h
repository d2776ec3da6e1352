#pragma once
// The files of a source folder, in a fixed order, with every name checked before anything is
// read: the release lists are "|"-separated lines, so a name with "|", a line feed or another
// control character, a backslash or bytes that are not UTF-8 would corrupt them, and such a name
// is refused (echoed escaped). Links are followed only to files inside the folder; a link that
// leaves it, a dangling link and a link to a folder are refused. Names starting with "." (editor
// and version-control files) are left out.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

struct SourceFile {
    std::string path;            // relative to the source root, "/"-separated, case kept
    std::filesystem::path file;  // where its bytes are read (a link's target)
};

// Every file under `root`, sorted by path (byte order), so two runs over the same tree see the
// same order. Fails naming the first offending entry; fails when `root` is missing, not a folder
// or holds no file.
Engine::Result<std::vector<SourceFile>> ListSourceFiles(const std::filesystem::path& root);

// True when `name` (one path part) may appear in a release list: valid UTF-8, no control
// character, no "|" and no backslash.
bool IsListSafeName(std::string_view name);

}  // namespace Vela::App::Pack
