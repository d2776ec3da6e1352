#include "update/ListFileEntry.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::Scence::Launch {

void ListFileEntry::SetResInfo(std::string name, std::string md5, std::string size) {
    fileName = std::move(name);
    fileMd5 = std::move(md5);
    fileSize = std::move(size);
}

std::int32_t ListFileEntry::SizeForPlanning() const {
    return ParseInt32(fileSize).value_or(0);
}

std::optional<ListFileEntry> ListFileEntry::FromLine(std::string_view line, std::int32_t index) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 3) return std::nullopt;
    ListFileEntry entry;
    entry.SetResInfo(std::string(fields[0]), std::string(fields[1]), std::string(fields[2]));
    entry.fileIndex = index;
    entry.fileContext = std::string(line);
    return entry;
}

void LogListLine(bool error, std::string_view listName, const TextLine& line, std::string_view what) {
    const std::string message = std::string(listName) + " line " + std::to_string(line.index) + ": " +
                                std::string(what) + ", in " + Engine::QuotedForLog(line.text, 120);
    if (error)
        Engine::Log::Error(message);
    else
        Engine::Log::Warning(message);
}

ListPath CheckListPath(std::string_view listName, const TextLine& line, std::string_view path) {
    if (path.empty()) return ListPath::Empty;
    if (Engine::IsSafeRelativePath(path)) return ListPath::Usable;
    LogListLine(true, listName, line,
                "path " + Engine::QuotedForLog(path, 120) + " would leave its folder; the line is refused");
    return ListPath::Unsafe;
}

std::optional<ListFileEntry> ReadEntryLine(ListText list, const TextLine& line, bool quiet) {
    std::optional<ListFileEntry> entry =
        ListFileEntry::FromLine(line.text, static_cast<std::int32_t>(line.index));
    if (!entry) {
        if (!quiet) LogListLine(false, list.name, line, "expected path|md5|size; the line is skipped");
        return std::nullopt;
    }
    // An empty path is skipped quietly in both forms; an unsafe one is reported unless quiet.
    if (quiet ? !Engine::IsSafeRelativePath(entry->fileName)
              : CheckListPath(list.name, line, entry->fileName) != ListPath::Usable)
        return std::nullopt;
    if (!quiet && !ParseInt32(entry->fileSize))
        LogListLine(false, list.name, line,
                    "size " + Engine::QuotedForLog(entry->fileSize, 40) +
                        " is not a whole number of at most 32 bits; it counts as 0");
    return entry;
}

}  // namespace Vela::Scence::Launch
