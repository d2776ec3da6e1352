#pragma once
// File-list entries ("path|md5|size") and the lists made of them: files.txt, baseFile.txt and the
// rewrite of downfile.txt against the server's list. Lists are outside input: a bad line gives a
// clear log line naming the file and the line, and the whole list fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vela::Scence::Launch {

// Download planning counts sizes in 32 bits, the size table in 64 bits; a size that does not fit
// the width asked for is a bad line.
enum class SizeWidth { Bits32, Bits64 };

struct FileEntry {
    std::string path;       // relative, "/"-separated, case as on the server
    std::string md5;        // compared as an exact, case-sensitive string
    std::int64_t size = 0;  // bytes
    std::size_t line = 0;   // zero-based position of the line it was read from

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// Path to entry; when a path occurs twice the first line wins.
using FileEntryIndex = std::unordered_map<std::string, FileEntry>;

// One entry line: at least three fields, extra fields ignored. Fails on a missing field, a size
// that is not a number of the given width or is negative, and a path that would leave its root
// (see Engine::IsSafeRelativePath). `error` (when given) says why. Does not log.
std::optional<FileEntry> ParseFileEntry(std::string_view line, SizeWidth width, std::string* error = nullptr);

// "path|md5|size", the form this system writes.
std::string FormatFileEntry(const FileEntry& entry);

// Every non-empty line of a list such as files.txt. `listName` names the list in the log line.
std::optional<std::vector<FileEntry>> ParseFileList(std::string_view text, std::string_view listName,
                                                    SizeWidth width);

FileEntryIndex IndexByPath(const std::vector<FileEntry>& entries);

// baseFile.txt: a line with a "|" is an entry line; a line without one is a bare path that takes its
// md5 and size from `files` (the accompanying files.txt). A bare path missing from `files` fails.
std::optional<std::vector<FileEntry>> ParseBaseFileList(std::string_view text, const FileEntryIndex& files,
                                                        SizeWidth width);

struct DownFileRewrite {
    std::string text;                 // the new downfile.txt
    std::vector<std::string> joined;  // paths that join the update set, first occurrence order
};

// downfile.txt against the server's files.txt: every line with at least two fields whose path is on
// the server becomes the server's entry line plus "\n"; every other line is dropped. Carriage
// returns end lines too, since the resource manager's appends may have met either line end.
DownFileRewrite RewriteDownFile(std::string_view text, const FileEntryIndex& server);

}  // namespace Vela::Scence::Launch
