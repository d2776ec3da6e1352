#pragma once
// The journal of a download pass: the sandbox list is rewritten after every file that arrived, so
// a pass cut short (a failed download, the application killed) does not fetch those files again.
// The journal is the sandbox files.txt when the pass keeps the full list, else baseFile.txt.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "update/UpdateSet.h"

namespace Vela::Scence::Launch {

// The sandbox file the journal writes.
std::filesystem::path JournalPath(bool fullJournal);

// The journal's text split on line feeds, every position kept (a final line feed gives a final
// empty element). A missing journal reads as an empty text.
std::vector<std::string> ChangeFileSize(bool fullJournal);

// Records that `path` arrived: nothing for `KeepLine`; otherwise the line path|md5|size replaces
// the element at `v_Index`, or is appended for `AppendLine` (and, with a warning, for a position
// past the end of the list). The whole list is then written over the journal, every element
// followed by a line feed, crash-safe. False when the write failed (logged); `lines` holds the
// change either way.
bool ChangeFileContent(std::vector<std::string>& lines, std::string_view path,
                       const ResCheckLogic_UpdateDicValue& item, bool fullJournal);

}  // namespace Vela::Scence::Launch
