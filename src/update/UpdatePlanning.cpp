#include "update/UpdatePlanning.h"

#include <filesystem>
#include <unordered_map>

#include "update/ResPaths.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

const std::string kSandboxFiles = "sandbox " + std::string(UpdateFileNames::Files);
const std::string kServerFiles = "server " + std::string(UpdateFileNames::Files);

// Path to md5 of the sandbox list, for the full download: later lines replace earlier ones.
std::unordered_map<std::string, std::string> LocalMd5s(std::string_view text) {
    std::unordered_map<std::string, std::string> md5s;
    for (const TextLine& line : SplitLines(text)) {
        const std::vector<std::string_view> fields = SplitFields(line.text);
        if (fields[0].empty()) continue;
        if (fields.size() < 2) {
            LogListLine(false, kSandboxFiles, line, "expected path|md5; the line is skipped");
            continue;
        }
        if (CheckListPath(kSandboxFiles, line, fields[0]) != ListPath::Usable) continue;
        md5s.insert_or_assign(std::string(fields[0]), std::string(fields[1]));
    }
    return md5s;
}

}  // namespace

UpdateSet GetNeedUpdateList(ResCheckDataMap local, ResCheckDataMap server) {
    UpdateSet set;
    for (const auto& [path, entry] : server) {
        const ListFileEntry* known = local.Find(path);
        if (known && known->fileMd5 == entry.fileMd5) continue;
        ResCheckLogic_UpdateDicValue item;
        item.v_Index = known ? entry.fileIndex : ResCheckLogic_UpdateDicValue::AppendLine;
        item.v_Size = entry.SizeForPlanning();
        item.v_md5 = entry.fileMd5;
        set.Add(path, std::move(item), !known);
    }
    return set;
}

UpdateSet GetNeedDownLoadList(std::string_view sandboxFiles, std::string_view serverFiles,
                              std::size_t* unreadServerLines) {
    ResCheckDataMap server;
    std::size_t unread = 0;
    for (const TextLine& line : SplitLines(serverFiles)) {
        std::optional<ListFileEntry> entry = ReadEntryLine({kServerFiles, serverFiles}, line);
        if (!entry || !ParseInt32(entry->fileSize)) ++unread;
        if (entry) {
            std::string path = entry->fileName;
            server.InsertOrAssign(std::move(path), std::move(*entry));
        }
    }
    if (unreadServerLines) *unreadServerLines = unread;
    const std::unordered_map<std::string, std::string> local = LocalMd5s(sandboxFiles);
    const std::string sandbox = ResPaths::SandboxRoot();

    UpdateSet set;
    for (const auto& [path, entry] : server) {
        ResCheckLogic_UpdateDicValue item;
        const auto known = local.find(path);
        if (known == local.end()) {
            item.v_Index = ResCheckLogic_UpdateDicValue::AppendLine;
        } else if (known->second != entry.fileMd5) {
            item.v_Index = entry.fileIndex;
        } else {
            std::error_code ignored;  // a file that cannot be looked at counts as missing
            if (std::filesystem::is_regular_file(sandbox + "/" + path, ignored)) continue;
            item.v_Index = ResCheckLogic_UpdateDicValue::KeepLine;
        }
        item.v_Size = entry.SizeForPlanning();
        item.v_md5 = entry.fileMd5;
        set.Add(path, std::move(item), known == local.end());
    }
    return set;
}

}  // namespace Vela::Scence::Launch
