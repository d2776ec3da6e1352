#pragma once
// The update set: which files a download pass fetches, how big they are and how the journal
// records each one, with the totals the check shows.

#include <cstdint>
#include <string>

#include "update/InsertionOrderedMap.h"

namespace Vela::Scence::Launch {

// One file of the update set.
struct ResCheckLogic_UpdateDicValue {
    // `v_Index` values below 0.
    static constexpr std::int32_t AppendLine = -1;  // the journal gets a new line for the file
    static constexpr std::int32_t KeepLine = -2;    // the journal is right already; only the file is missing

    std::int32_t v_Size = 0;  // size from the server list
    std::string v_md5;        // md5 from the server list
    // A position >= 0: the journal line at that position is replaced; else AppendLine or KeepLine.
    std::int32_t v_Index = AppendLine;

    friend bool operator==(const ResCheckLogic_UpdateDicValue&,
                           const ResCheckLogic_UpdateDicValue&) = default;
};

// Relative path to item, in the order of the server list (files fetched on demand last). Each path
// is in it once: adding a path that is there already changes nothing, totals included, so a file
// is fetched and counted once however many lists name it.
class UpdateSet {
public:
    using Items = InsertionOrderedMap<ResCheckLogic_UpdateDicValue>;

    // Adds `item` under `path`; its size counts in TotalSize, and in NewFilesSize as well when
    // the sandbox list lacks the file. False when the path is in the set already.
    bool Add(std::string path, ResCheckLogic_UpdateDicValue item, bool newToSandbox = false);

    const ResCheckLogic_UpdateDicValue* Find(std::string_view path) const { return m_items.Find(path); }
    const Items& Entries() const { return m_items; }
    std::size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    void Clear();

    // T: the sum of every item's size.
    std::int64_t TotalSize() const { return m_totalSize; }
    // A: the sum of the sizes of the files new to the sandbox. 32 bits as the check keeps it; a
    // sum beyond that range stops at its end (with a warning) instead of wrapping to a wrong sign.
    std::int32_t NewFilesSize() const { return m_newFilesSize; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    Items m_items;
    std::int64_t m_totalSize = 0;
    std::int32_t m_newFilesSize = 0;
};

}  // namespace Vela::Scence::Launch
