#pragma once
// Download planning: the update set of a list comparison and of a full download.

#include <string_view>

#include "update/FileListParser.h"
#include "update/UpdateSet.h"

namespace Vela::Scence::Launch {

// List comparison of the full and the base pass. Every server entry, in the server list's order,
// joins the set unless the local list has its path with the same md5: with the server line's
// position as `v_Index` when the local list has the path, appended (and counted as new) when not.
// Both dictionaries are taken over and dropped.
UpdateSet GetNeedUpdateList(ResCheckDataMap local, ResCheckDataMap server);

// Full download planning, from the sandbox's and the server's files.txt texts. A server path the
// sandbox list lacks is appended and counted as new; one with another md5 replaces the journal line
// at the server line's position; one with the same md5 joins only when its file is missing from
// the sandbox (`KeepLine`: the journal is right already). A path given twice takes its later line.
// The sandbox list needs only path and md5 on a line; the server list needs all three fields.
// `unreadServerLines`, when given, receives the number of non-empty server lines that gave no entry
// or a size that is not a number (see GetResCheckDataByFileContext).
UpdateSet GetNeedDownLoadList(std::string_view sandboxFiles, std::string_view serverFiles,
                              std::size_t* unreadServerLines = nullptr);

}  // namespace Vela::Scence::Launch
