/*
 * Turns file-list text into checked entries and writes entries back as lines. ParseFileEntry
 * judges one line and hands the reason for a refusal to its caller; the two list parsers log that
 * reason with the list's name and line, and give up the whole list at the first bad line. The
 * index made by IndexByPath lets ParseBaseFileList fill in bare paths and RewriteDownFile swap a
 * line's values for the server's.
 */
#include "update/FileEntry.h"

#include <limits>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"
#include "update/ResPaths.h"
#include "update/TextLines.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

// Outside text in a log line: quoted, escaped and cut short, so a garbage answer neither breaks the
// console nor floods the log.
std::string Quoted(std::string_view text) {
    return Engine::QuotedForLog(text, 120);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

void LogBadLine(std::string_view listName, const TextLine& line, std::string_view why) {
    Engine::Log::Error(std::string(listName) + " line " + std::to_string(line.index) + ": " +
                       std::string(why) + " in " + Quoted(line.text));
}

}  // namespace

std::optional<FileEntry> ParseFileEntry(std::string_view line, SizeWidth width, std::string* error) {
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 3) {
        Fail(error, "expected path|md5|size");
        return std::nullopt;
    }
    if (!Engine::IsSafeRelativePath(fields[0])) {
        Fail(error, "path " + Quoted(fields[0]) + " is not a relative path inside the root");
        return std::nullopt;
    }
    std::optional<std::int64_t> size;
    // The width decides which numbers pass: 3000000000 is refused under Bits32 and accepted under
    // Bits64. Both end up in the same 64-bit field.
    if (width == SizeWidth::Bits32) {
        if (auto size32 = ParseInt32(fields[2])) size = *size32;
    } else {
        size = ParseInt64(fields[2]);
    }
    if (!size) {
        Fail(error, "size " + Quoted(fields[2]) +
                        (width == SizeWidth::Bits32 ? " is not a 32-bit number" : " is not a 64-bit number"));
        return std::nullopt;
    }
    if (*size < 0) {
        Fail(error, "size " + Quoted(fields[2]) + " is negative");
        return std::nullopt;
    }
    // The md5 is kept exactly as written. The line stays 0 here because one line alone does not
    // know its position; the list parsers set it.
    return FileEntry{std::string(fields[0]), std::string(fields[1]), *size, 0};
}

std::string FormatFileEntry(const FileEntry& entry) {
    return entry.path + "|" + entry.md5 + "|" + std::to_string(entry.size);
}

std::optional<std::vector<FileEntry>> ParseFileList(std::string_view text, std::string_view listName,
                                                    SizeWidth width) {
    std::vector<FileEntry> entries;
    for (const TextLine& line : SplitLines(text)) {
        std::string error;
        std::optional<FileEntry> entry = ParseFileEntry(line.text, width, &error);
        if (!entry) {
            LogBadLine(listName, line, error);
            return std::nullopt;
        }
        entry->line = line.index;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

FileEntryIndex IndexByPath(const std::vector<FileEntry>& entries) {
    FileEntryIndex index;
    index.reserve(entries.size());
    // emplace leaves a key that is already present untouched, which is what makes the first of two
    // equal paths win.
    for (const FileEntry& entry : entries) index.emplace(entry.path, entry);
    return index;
}

std::optional<std::vector<FileEntry>> ParseBaseFileList(std::string_view text, const FileEntryIndex& files,
                                                        SizeWidth width) {
    std::vector<FileEntry> entries;
    for (const TextLine& line : SplitLines(text)) {
        FileEntry entry;
        // If files.txt has "a/b.txt|0f|12", the bare line "a/b.txt" yields that path, md5 and
        // size, just as the full line would.
        if (line.text.find('|') != std::string_view::npos) {
            std::string error;
            std::optional<FileEntry> parsed = ParseFileEntry(line.text, width, &error);
            if (!parsed) {
                LogBadLine(UpdateFileNames::BaseFile, line, error);
                return std::nullopt;
            }
            entry = std::move(*parsed);
        } else {
            auto found = files.find(std::string(line.text));
            if (found == files.end()) {
                LogBadLine(UpdateFileNames::BaseFile, line,
                           "bare path not listed in " + std::string(UpdateFileNames::Files));
                return std::nullopt;
            }
            // The index may hold 64-bit sizes; planning must still see a 32-bit one.
            if (width == SizeWidth::Bits32 && found->second.size > std::numeric_limits<std::int32_t>::max()) {
                LogBadLine(UpdateFileNames::BaseFile, line,
                           "size " + std::to_string(found->second.size) + " is not a 32-bit number");
                return std::nullopt;
            }
            entry = found->second;
        }
        // Set for both kinds of line: an entry copied from the index still carries its position in
        // the other list.
        entry.line = line.index;
        entries.push_back(std::move(entry));
    }
    return entries;
}

DownFileRewrite RewriteDownFile(std::string_view text, const FileEntryIndex& server) {
    DownFileRewrite result;
    // The views point at the keys of `server`, which stay put for the whole call.
    std::unordered_set<std::string_view> joined;
    for (const TextLine& line : SplitLines(text, LineEnd::Any)) {
        std::vector<std::string_view> fields = SplitFields(line.text);
        // Two fields are enough because only the path is used: with "a|0f|9" on the server, "a|77"
        // becomes "a|0f|9".
        if (fields.size() < 2) continue;
        auto found = server.find(std::string(fields[0]));
        if (found == server.end()) continue;
        result.text += FormatFileEntry(found->second);
        result.text += '\n';
        // A path given twice is written twice to the text but joins the update set once.
        if (joined.insert(found->first).second) result.joined.push_back(found->first);
    }
    return result;
}

}  // namespace Vela::Scence::Launch
