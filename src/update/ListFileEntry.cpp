/*
 * Cuts a '|'-separated list line into path, md5 and size, then decides whether a reader may use
 * it. ReadEntryLine parses with FromLine and hands the result to CheckEntryLine, which judges the
 * path first and the size second; a reader that parsed ahead enters at CheckEntryLine. A bad path
 * drops the entry, while a bad size only marks it.
 */
#include "update/ListFileEntry.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::Scence::Launch {

void ListFileEntry::SetResInfo(std::string_view name, std::string_view md5, std::string_view size) {
    fileName = name;
    fileMd5 = md5;
    fileSize = size;
}

std::int32_t ListFileEntry::SizeForPlanning() const {
    // The fallback makes "12x" and a real "0" look alike here; the sizeCounts flag of
    // CheckEntryLine tells them apart.
    return ParseInt32(fileSize).value_or(0);
}

std::optional<ListFileEntry> ListFileEntry::FromLine(std::string_view line, std::int32_t index) {
    // The first three fields only, found in place: this runs once per line of every list.
    const std::size_t bar1 = FindInField(line, '|');
    if (bar1 == std::string_view::npos) return std::nullopt;
    const std::size_t bar2 = FindInField(line, '|', bar1 + 1);
    if (bar2 == std::string_view::npos) return std::nullopt;
    // Without a third bar, npos is capped to the line's length, so the size runs to the end. For
    // "a/b.ab|9f|120" the bars are 6, 9 and 13, giving substr(10, 3) = "120"; further fields are
    // left out of the size.
    const std::size_t bar3 = std::min(FindInField(line, '|', bar2 + 1), line.size());
    ListFileEntry entry;
    entry.SetResInfo(line.substr(0, bar1), line.substr(bar1 + 1, bar2 - bar1 - 1),
                     line.substr(bar2 + 1, bar3 - bar2 - 1));
    entry.fileIndex = index;
    entry.fileContext = line;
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
    // Tested before the safety check, so an empty path gets its own result and never reaches the
    // error log.
    if (path.empty()) return ListPath::Empty;
    if (Engine::IsSafeRelativePath(path)) return ListPath::Usable;
    LogListLine(true, listName, line,
                "path " + Engine::QuotedForLog(path, 120) + " would leave its folder; the line is refused");
    return ListPath::Unsafe;
}

std::optional<ListFileEntry> ReadEntryLine(ListText list, const TextLine& line, bool quiet, bool* sizeCounts) {
    return CheckEntryLine(list, line, ListFileEntry::FromLine(line.text, static_cast<std::int32_t>(line.index)),
                          quiet, sizeCounts);
}

std::optional<ListFileEntry> CheckEntryLine(ListText list, const TextLine& line, std::optional<ListFileEntry> entry,
                                            bool quiet, bool* sizeCounts) {
    // Cleared before the early returns, so a flag reused from line to line cannot keep the
    // previous line's answer.
    if (sizeCounts) *sizeCounts = false;
    if (!entry) {
        if (!quiet) LogListLine(false, list.name, line, "expected path|md5|size; the line is skipped");
        return std::nullopt;
    }
    // An empty path is skipped quietly in both forms; an unsafe one is reported unless quiet.
    if (quiet ? !Engine::IsSafeRelativePath(entry->fileName)
              : CheckListPath(list.name, line, entry->fileName) != ListPath::Usable)
        return std::nullopt;
    // The same parse as SizeForPlanning, so the flag is false exactly when planning falls back to
    // 0.
    const bool counts = ParseInt32(entry->fileSize).has_value();
    if (sizeCounts) *sizeCounts = counts;
    if (!quiet && !counts)
        LogListLine(false, list.name, line,
                    "size " + Engine::QuotedForLog(entry->fileSize, 40) +
                        " is not a whole number of at most 32 bits; it counts as 0");
    return entry;
}

}  // namespace Vela::Scence::Launch
