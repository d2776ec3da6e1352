#pragma once
// One parsed line of a file list (files.txt, baseFile.txt): "path|md5|size", and the checks every
// reader of a list applies to a line before using it.
//
// Lists come from the server and from the sandbox, so they are outside input. What a reader does
// with a line (docs/update-files.md has the whole table):
//   - empty lines are skipped, but still count as positions;
//   - a line whose path field is empty is skipped without a message;
//   - a line with fewer fields than the reader needs is skipped with a warning;
//   - a path that would leave the folder it is joined to ("..", absolute, a drive) is refused:
//     the line is skipped with an error;
//   - a size field that is not a whole number keeps the line, with a warning, and counts as 0.
// Every message names the list and the zero-based line position.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "update/TextLines.h"

namespace Vela::Scence::Launch {

// The file entry of the resource check. The check flow names it `ResCheckLogic::ResCheckData`;
// it lives here under its own name because `ResCheckData` is already the check's shared state.
// Its fields view the list text the line was read from (a list has a hundred thousand lines, and
// an entry is compared and dropped long before its text is): keep that text alive and unchanged
// as long as the entry.
struct ListFileEntry {
    std::string_view fileName;     // field 1: the relative path
    std::string_view fileMd5;      // field 2: compared as an exact, case-sensitive string
    std::string_view fileSize;     // field 3, as text (a carriage return at a line end stays in it)
    std::int32_t fileIndex = 0;    // zero-based position of the line, empty positions included
    std::string_view fileContext;  // the whole line

    void SetResInfo(std::string_view name, std::string_view md5, std::string_view size);

    // Field 3 as download planning counts it: a signed 32-bit number (surrounding white space
    // allowed); 0 when it is not one.
    std::int32_t SizeForPlanning() const;

    // The entry of `line` at `index`, viewing `line`; nothing when it has fewer than three fields.
    static std::optional<ListFileEntry> FromLine(std::string_view line, std::int32_t index);

    friend bool operator==(const ListFileEntry&, const ListFileEntry&) = default;
};

// A list's text and the name its messages use ("sandbox files.txt", "server baseFile.txt").
struct ListText {
    std::string_view name;
    std::string_view text;
};

enum class ListPath { Usable, Empty, Unsafe };

// Checks the path field of a line. An unsafe path is logged as an error naming the list and the
// line; an empty one is not logged (readers skip such lines quietly).
ListPath CheckListPath(std::string_view listName, const TextLine& line, std::string_view path);

// Logs "<list> line <n>: <what>, in \"<line>\"" as an error or a warning, the line escaped and shortened.
void LogListLine(bool error, std::string_view listName, const TextLine& line, std::string_view what);

// An entry line as every entry reader takes it: nothing for a line with fewer than three fields
// (warning), an empty path (quiet) or an unsafe path (error); a size that planning cannot count
// gives a warning and keeps the entry. `quiet` drops the messages, for a second pass over a text
// already read (and reported) once. `sizeCounts`, when given, is set to whether the entry's size
// is one planning can count (false when there is no entry).
std::optional<ListFileEntry> ReadEntryLine(ListText list, const TextLine& line, bool quiet = false,
                                           bool* sizeCounts = nullptr);
// The same for `entry`, the line's FromLine made ahead of time (by a reader that looks ahead).
std::optional<ListFileEntry> CheckEntryLine(ListText list, const TextLine& line, std::optional<ListFileEntry> entry,
                                            bool quiet = false, bool* sizeCounts = nullptr);

}  // namespace Vela::Scence::Launch
