#include "update/FileListParser.h"

#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::Scence::Launch {
namespace {

void Store(ResCheckDataMap& map, ListFileEntry entry, ListText list, const TextLine& line, bool quiet) {
    if (const ListFileEntry* earlier = map.Find(entry.fileName); earlier && !quiet)
        LogListLine(false, list.name, line,
                    "path " + Engine::QuotedForLog(entry.fileName, 120) + " was listed before, on line " +
                        std::to_string(earlier->fileIndex) + "; this line replaces it");
    std::string path = entry.fileName;
    map.InsertOrAssign(std::move(path), std::move(entry));
}

}  // namespace

ResCheckDataMap GetResCheckDataByFileContext(ListText keys, ListText md5s, std::size_t* unreadLines) {
    std::size_t unread = 0;
    ResCheckDataMap md5Map;
    const std::vector<TextLine> md5Lines = SplitLines(md5s.text);
    md5Map.reserve(md5Lines.size());
    bool anyBarePath = false;
    for (const TextLine& line : md5Lines) {
        anyBarePath = anyBarePath || line.text.find('|') == std::string_view::npos;
        std::optional<ListFileEntry> entry = ReadEntryLine(md5s, line);
        if (!entry || !ParseInt32(entry->fileSize)) ++unread;
        if (entry) Store(md5Map, std::move(*entry), md5s, line, false);
    }

    // The same text read as keys again would report each of its lines a second time; the md5
    // pass has reported every line the key pass could complain about (a bare path is a line of
    // too few fields there).
    const bool sameText = keys.text.data() == md5s.text.data() && keys.text.size() == md5s.text.size();
    // Read as its own keys, a list of entry lines gives the md5 map itself: the same entries, in
    // the same places, the later line winning. Only bare paths need the second pass.
    if (sameText && !anyBarePath) {
        if (unreadLines) *unreadLines = unread;
        return md5Map;
    }
    const std::vector<TextLine> keyLines = sameText ? md5Lines : SplitLines(keys.text);
    ResCheckDataMap result;
    result.reserve(keyLines.size());
    for (const TextLine& line : keyLines) {
        std::optional<ListFileEntry> entry;
        if (line.text.find('|') != std::string_view::npos) {
            entry = ReadEntryLine(keys, line, sameText);
            // The md5 pass counted the lines of a text read twice.
            if (!sameText && (!entry || !ParseInt32(entry->fileSize))) ++unread;
        } else if (sameText ? Engine::IsSafeRelativePath(line.text)
                            : CheckListPath(keys.name, line, line.text) == ListPath::Usable) {
            if (const ListFileEntry* listed = md5Map.Find(line.text)) {
                entry = *listed;
                entry->fileIndex = static_cast<std::int32_t>(line.index);
            } else if (!sameText) {
                LogListLine(true, keys.name, line,
                            "the path is not listed in " + std::string(md5s.name) + "; the line is left out");
                ++unread;
            }
        } else if (!sameText) {
            ++unread;  // an unsafe bare path (logged)
        }
        if (entry) Store(result, std::move(*entry), keys, line, sameText);
    }
    if (unreadLines) *unreadLines = unread;
    return result;
}

}  // namespace Vela::Scence::Launch
