#include "update/DownFileMerge.h"

#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "update/ListFileEntry.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

const std::string kServerFiles = "server " + std::string(UpdateFileNames::Files);

struct ServerLine {
    std::string_view text;  // without a carriage return at its end
    std::string_view md5;
    std::string_view size;  // empty when the line has two fields only
    std::size_t index = 0;
};

// Path to the first server line of at least two fields that names it. The md5 dictionaries let
// a later line win; this list keeps the first, so it has its own index.
std::unordered_map<std::string_view, ServerLine> FirstServerLines(std::string_view serverFiles) {
    std::unordered_map<std::string_view, ServerLine> lines;
    for (const TextLine& line : SplitLines(serverFiles)) {
        std::string_view text = line.text;
        if (text.ends_with('\r')) text.remove_suffix(1);
        const std::vector<std::string_view> fields = SplitFields(text);
        if (fields.size() < 2) continue;
        lines.try_emplace(fields[0],
                          ServerLine{text, fields[1], fields.size() > 2 ? fields[2] : "", line.index});
    }
    return lines;
}

}  // namespace

bool MergeDownFile(UpdateSet& set, std::string_view serverFiles) {
    const std::lock_guard lock(DownFileLock);
    const std::string path = ResPaths::InSandbox(UpdateFileNames::DownFile);
    const std::optional<std::string> downFile = ReadListText(path);
    // Missing: nothing to merge. Present but unreadable: the read has logged why.
    if (!downFile) return !std::filesystem::exists(path);

    const std::unordered_map<std::string_view, ServerLine> server = FirstServerLines(serverFiles);
    std::string merged;
    for (const TextLine& line : SplitLines(*downFile, LineEnd::Any)) {
        const std::vector<std::string_view> fields = SplitFields(line.text);
        if (fields.size() < 2) continue;
        if (CheckListPath(UpdateFileNames::DownFile, line, fields[0]) != ListPath::Usable) continue;
        const auto found = server.find(fields[0]);
        if (found == server.end()) continue;
        const ServerLine& listed = found->second;
        // The new list takes the server's line before the pass fetches the file, so a changed
        // file's old copy goes now: were the pass cut short, the list would claim it current for
        // good. A missing file (gone that way, or removed) is fetched by the pass.
        const std::string local = ResPaths::InSandbox(fields[0]);
        const bool changed = listed.md5 != fields[1];
        if (changed) {
            std::error_code error;
            if (std::filesystem::is_regular_file(local, error) && !std::filesystem::remove(local, error) &&
                error)
                Engine::Log::Error("cannot remove the outdated " + Engine::PathForLog(local) + ": " +
                                   error.message());
        }
        std::error_code ignored;
        if (changed || !std::filesystem::is_regular_file(local, ignored)) {
            ResCheckLogic_UpdateDicValue item;
            item.v_md5 = std::string(listed.md5);
            if (std::optional<std::int32_t> size = ParseInt32(listed.size)) {
                item.v_Size = *size;
            } else {
                LogListLine(false, kServerFiles, TextLine{listed.index, listed.text},
                            "size " + Engine::QuotedForLog(listed.size, 40) +
                                " is not a whole number of at most 32 bits; it counts as 0");
            }
            set.Add(std::string(fields[0]), std::move(item));
        }
        merged.append(listed.text);
        merged.push_back('\n');
    }
    return WriteListText(path, merged);
}

}  // namespace Vela::Scence::Launch
