#pragma once
// The on-demand list downfile.txt: files the resource manager fetched while the game ran, in the
// base state. The base pass checks them against the server's files.txt.

#include <mutex>
#include <string_view>

#include "update/UpdateSet.h"

namespace Vela::Scence::Launch {

// Held for each whole read and rewrite of downfile.txt by the merge, and for each append by the
// resource manager (from whichever thread finished the download), so no append falls between the
// merge's read and its rewrite and is lost.
inline std::mutex DownFileLock;

// Merges the sandbox downfile.txt (when there is one) into `set`, against the server files.txt
// text. Every downfile line of at least path and md5 is looked up among the server lines of at
// least two fields, the first one with its path counting: when the md5s differ the file joins the
// set (appended to the journal, its size counted in the total, not among the new files; a path in
// the set already is left as it is) and its outdated copy is removed from the sandbox; a file whose md5
// agrees but which is missing joins the set too; in either case that server line, as the server wrote it (its
// line end aside), goes to the new downfile.txt. Lines whose path the server does not list, and
// lines of fewer than two fields, are dropped. The downfile is read with any line end ("\n",
// "\r\n", "\r"); the new one, written crash-safe, ends each line with "\n". Returns false when
// the file could not be read or written (logged; the old file stays). Takes `DownFileLock`.
bool MergeDownFile(UpdateSet& set, std::string_view serverFiles);

}  // namespace Vela::Scence::Launch
