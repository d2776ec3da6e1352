#include "update/FileListParser.h"

#include <algorithm>

#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::Scence::Launch {
namespace {

// Lines read ahead of the one being stored, so that their table slots are fetched in advance (see
// Prefetch).
constexpr std::size_t kLookAhead = 8;

// A line read ahead: its entry (nothing yet checked or reported) and the hash of its path.
struct LineAhead {
    std::optional<ListFileEntry> entry;
    std::uint32_t hash = 0;
};

LineAhead ReadAhead(const ResCheckDataMap& map, const TextLine& line) {
    LineAhead ahead{ListFileEntry::FromLine(line.text, static_cast<std::int32_t>(line.index))};
    if (ahead.entry) {
        ahead.hash = ResCheckDataMap::HashOf(ahead.entry->fileName);
        map.Prefetch(ahead.hash);
    }
    return ahead;
}

void Store(ResCheckDataMap& map, std::uint32_t hash, const ListFileEntry& entry, ListText list,
           const TextLine& line, bool quiet) {
    auto [stored, added] = map.TryEmplaceHashed(hash, entry.fileName, entry);
    if (added) return;
    if (!quiet)
        LogListLine(false, list.name, line,
                    "path " + Engine::QuotedForLog(entry.fileName, 120) + " was listed before, on line " +
                        std::to_string(stored->fileIndex) + "; this line replaces it");
    *stored = entry;
}

}  // namespace

ResCheckDataMap GetResCheckDataByFileContext(ListText keys, ListText md5s, std::size_t* unreadLines) {
    std::size_t unread = 0;
    ResCheckDataMap md5Map;
    const std::vector<TextLine> md5Lines = SplitLines(md5s.text);
    md5Map.reserve(md5Lines.size());
    bool anyBarePath = false;
    LineAhead ahead[kLookAhead];  // line i at i % kLookAhead
    for (std::size_t i = 0; i < std::min(kLookAhead, md5Lines.size()); ++i) ahead[i] = ReadAhead(md5Map, md5Lines[i]);
    for (std::size_t i = 0; i < md5Lines.size(); ++i) {
        const TextLine& line = md5Lines[i];
        LineAhead read = std::move(ahead[i % kLookAhead]);
        if (i + kLookAhead < md5Lines.size()) ahead[i % kLookAhead] = ReadAhead(md5Map, md5Lines[i + kLookAhead]);
        bool sizeCounts = false;
        const std::optional<ListFileEntry> entry = CheckEntryLine(md5s, line, std::move(read.entry), false, &sizeCounts);
        if (!sizeCounts) ++unread;
        if (entry)
            Store(md5Map, read.hash, *entry, md5s, line, false);
        else  // a bare path gives no entry line
            anyBarePath = anyBarePath || line.text.find('|') == std::string_view::npos;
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
            bool sizeCounts = false;
            entry = ReadEntryLine(keys, line, sameText, &sizeCounts);
            // The md5 pass counted the lines of a text read twice.
            if (!sameText && !sizeCounts) ++unread;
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
        if (entry) Store(result, ResCheckDataMap::HashOf(entry->fileName), *entry, keys, line, sameText);
    }
    if (unreadLines) *unreadLines = unread;
    return result;
}

}  // namespace Vela::Scence::Launch
