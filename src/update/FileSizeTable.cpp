/*
 * Keeps the expected size of each listed file under its full sandbox path. UpdateFileSizeDic finds
 * the list text and passes it to Rebuild, which fills a fresh table and swaps it in; GetFileSize
 * and Count each work on the table that Current hands them.
 */
#include "update/FileSizeTable.h"

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "update/ListFileEntry.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {

// Starting with an empty table rather than a null pointer lets lookups run before the first
// rebuild; they give -1.
FileSizeTable::FileSizeTable() : m_table(std::make_shared<const Table>()) {}

void FileSizeTable::UpdateFileSizeDic(std::string& m_ServersContent_file) {
    // If nothing can be read, the text stays empty and the rebuild leaves a table without entries.
    if (m_ServersContent_file.empty())
        m_ServersContent_file = ReadListText(ResPaths::InSandbox(UpdateFileNames::Files)).value_or("");
    Rebuild(m_ServersContent_file);
}

void FileSizeTable::Rebuild(std::string_view filesText) {
    static const std::string kListName = "size table, " + std::string(UpdateFileNames::Files);
    auto table = std::make_shared<Table>();
    const std::string sandbox = ResPaths::SandboxRoot();
    for (const TextLine& line : SplitLines(filesText)) {
        const std::vector<std::string_view> fields = SplitFields(line.text);
        if (fields.size() != 3) continue;
        if (CheckListPath(kListName, line, fields[0]) != ListPath::Usable) continue;
        const std::optional<std::int64_t> size = ParseInt64(fields[2]);
        if (!size) {
            LogListLine(false, kListName, line,
                        "size " + Engine::QuotedForLog(fields[2], 40) +
                            " is not a whole number; the line is skipped");
            continue;
        }
        table->insert_or_assign(ResPaths::Join(sandbox, fields[0]), *size);
    }
    std::shared_ptr<const Table> done = std::move(table);
    std::lock_guard lock(m_mutex);
    m_table.swap(done);
    // `done` now holds the old table and outlives the lock: it is freed after the unlock, or by
    // the last reader still holding it.
}

std::shared_ptr<const FileSizeTable::Table> FileSizeTable::Current() const {
    std::lock_guard lock(m_mutex);
    return m_table;
}

std::int64_t FileSizeTable::GetFileSize(std::string_view path) const {
    // This shared pointer keeps the table alive during the search, even if a rebuild replaces it
    // meanwhile.
    const std::shared_ptr<const Table> table = Current();
    if (auto found = table->find(std::string(path)); found != table->end()) return found->second;
    Engine::Log::Error("当前保存文件大小数量" + std::to_string(table->size()));
    return -1;
}

std::size_t FileSizeTable::Count() const {
    return Current()->size();
}

}  // namespace Vela::Scence::Launch
