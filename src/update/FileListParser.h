#pragma once
// Reading file lists into dictionaries of entries, keyed by relative path.

#include "update/InsertionOrderedMap.h"
#include "update/ListFileEntry.h"

namespace Vela::Scence::Launch {

// Relative path to entry, in the order the paths first appear in the list. Paths and entries view
// the list texts they were read from.
using ResCheckDataMap = InsertionOrderedMap<ListFileEntry, std::string_view>;

// The entries of the key list `keys`, with md5 and size from the md5 list `md5s`:
//  - md5 list: every entry line, stored under its path; a path given again replaces the earlier
//    line's entry (keeping its place), with a warning.
//  - key list: a line with a "|" is an entry line of its own; a line without one is a bare path
//    that takes the md5 list's entry for it, with the key list's position. A bare path the md5
//    list does not have is an error and is left out. Here too a later line replaces an earlier one.
// The result holds the paths of the key list only. Pass the same text as both (the full pass reads
// files.txt so) and each line is reported once. Line rules: see ListFileEntry.h. The result views
// both texts: keep them alive and unchanged as long as it.
//
// `unreadLines`, when given, receives the number of non-empty lines of either list that gave no
// entry or a size that is not a number (a bare path the md5 list lacks included): a server list
// with any such line is not what a release writes (an error page, a list cut short or mixed up),
// and the check then refuses the comparison instead of taking what was readable.
ResCheckDataMap GetResCheckDataByFileContext(ListText keys, ListText md5s, std::size_t* unreadLines = nullptr);

}  // namespace Vela::Scence::Launch
