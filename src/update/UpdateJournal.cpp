/*
 * Keeps a sandbox list as a vector of lines and writes all of it back after a change. Load the
 * vector with ChangeFileSize, then hand the same vector and the same `fullJournal` to
 * ChangeFileContent for each file, so that every write holds the earlier changes too.
 */
#include "update/UpdateJournal.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {

std::filesystem::path JournalPath(bool fullJournal) {
    return ResPaths::InSandbox(fullJournal ? UpdateFileNames::Files : UpdateFileNames::BaseFile);
}

std::vector<std::string> ChangeFileSize(bool fullJournal) {
    const std::string text = ReadListText(JournalPath(fullJournal)).value_or("");
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        // "a\nb\n" gives "a", "b" and ""; empty elements stay, so that an element's index is its
        // line's position in the file.
        lines.emplace_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

bool ChangeFileContent(std::vector<std::string>& lines, std::string_view path,
                       const ResCheckLogic_UpdateDicValue& item, bool fullJournal) {
    if (item.v_Index == ResCheckLogic_UpdateDicValue::KeepLine) return true;
    std::string line = std::string(path) + "|" + item.v_md5 + "|" + std::to_string(item.v_Size);
    if (item.v_Index >= 0 && static_cast<size_t>(item.v_Index) < lines.size()) {
        lines[static_cast<size_t>(item.v_Index)] = std::move(line);
    } else {
        if (item.v_Index >= 0)
            Engine::Log::Warning("journal " + JournalPath(fullJournal).filename().string() + ": line " +
                                 std::to_string(item.v_Index) + " is past the end of its " +
                                 std::to_string(lines.size()) + " lines; the line of " +
                                 Engine::QuotedForLog(path, 120) + " is appended");
        // After a text that ended in a line feed the last element is empty, so the new line
        // follows an empty one, which SplitLines skips.
        lines.push_back(std::move(line));
    }
    std::string text;
    for (const std::string& element : lines) {
        text += element;
        text += '\n';
    }
    return WriteListText(JournalPath(fullJournal), text);
}

}  // namespace Vela::Scence::Launch
