/*
 * Compares a server list with a local one by path and md5 and collects what has to be fetched in
 * an UpdateSet. GetNeedUpdateList takes two dictionaries already parsed; GetNeedDownLoadList
 * parses both texts itself and also looks on disk for files whose md5 agrees. Both walk the server
 * entries, so a path that only the local list has plays no part.
 */
#include "update/UpdatePlanning.h"

#include <filesystem>

#include "update/ResPaths.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

const std::string kSandboxFiles = "sandbox " + std::string(UpdateFileNames::Files);
const std::string kServerFiles = "server " + std::string(UpdateFileNames::Files);

// Path to md5 of the sandbox list (views into it), for the full download: later lines replace
// earlier ones.
InsertionOrderedMap<std::string_view, std::string_view> LocalMd5s(std::string_view text) {
    InsertionOrderedMap<std::string_view, std::string_view> md5s;
    for (const TextLine& line : SplitLines(text)) {
        const std::vector<std::string_view> fields = SplitFields(line.text);
        // SplitFields returns at least one field, so fields[0] exists even when the line has no
        // "|".
        if (fields[0].empty()) continue;
        if (fields.size() < 2) {
            LogListLine(false, kSandboxFiles, line, "expected path|md5; the line is skipped");
            continue;
        }
        if (CheckListPath(kSandboxFiles, line, fields[0]) != ListPath::Usable) continue;
        md5s.InsertOrAssign(fields[0], fields[1]);
    }
    return md5s;
}

}  // namespace

UpdateSet GetNeedUpdateList(ResCheckDataMap local, ResCheckDataMap server) {
    UpdateSet set;
    std::size_t nextLocal = 0;  // both lists are mostly in one order: look after the last match first
    for (const auto& [path, entry] : server) {
        const ListFileEntry* known = local.FindInOrder(path, nextLocal);
        if (known && known->fileMd5 == entry.fileMd5) continue;
        ResCheckLogic_UpdateDicValue item;
        item.v_Index = known ? entry.fileIndex : ResCheckLogic_UpdateDicValue::AppendLine;
        item.v_Size = entry.SizeForPlanning();
        item.v_md5 = entry.fileMd5;
        set.Add(std::string(path), std::move(item), !known);
    }
    return set;
}

UpdateSet GetNeedDownLoadList(std::string_view sandboxFiles, std::string_view serverFiles,
                              std::size_t* unreadServerLines) {
    ResCheckDataMap server;
    std::size_t unread = 0;
    for (const TextLine& line : SplitLines(serverFiles)) {
        bool sizeCounts = false;
        const std::optional<ListFileEntry> entry = ReadEntryLine({kServerFiles, serverFiles}, line, false, &sizeCounts);
        // The flag starts as false for each line, so a line that ReadEntryLine leaves it unset for
        // is counted, whether or not it gave an entry.
        if (!sizeCounts) ++unread;
        if (entry) server.InsertOrAssign(entry->fileName, *entry);
    }
    if (unreadServerLines) *unreadServerLines = unread;
    // The map holds views into `sandboxFiles`, so that text must stay alive until the loop ends;
    // the set itself keeps paths and md5s as strings of its own.
    const InsertionOrderedMap<std::string_view, std::string_view> local = LocalMd5s(sandboxFiles);
    const std::string sandbox = ResPaths::SandboxRoot();

    UpdateSet set;
    for (const auto& [path, entry] : server) {
        ResCheckLogic_UpdateDicValue item;
        const std::string_view* known = local.Find(path);
        if (!known) {
            item.v_Index = ResCheckLogic_UpdateDicValue::AppendLine;
        } else if (*known != entry.fileMd5) {
            item.v_Index = entry.fileIndex;
        } else {
            std::error_code ignored;  // a file that cannot be looked at counts as missing
            // Reached only when the md5s agree, so the disk is not asked about files that are
            // fetched anyway.
            if (std::filesystem::is_regular_file(sandbox + "/" + std::string(path), ignored)) continue;
            item.v_Index = ResCheckLogic_UpdateDicValue::KeepLine;
        }
        item.v_Size = entry.SizeForPlanning();
        item.v_md5 = entry.fileMd5;
        // A changed file, or one missing only from disk, is known to the sandbox list: it counts
        // in TotalSize but not in NewFilesSize.
        set.Add(std::string(path), std::move(item), !known);
    }
    return set;
}

}  // namespace Vela::Scence::Launch
