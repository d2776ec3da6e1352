#pragma once
// The size table `m_Dic_FileSize`: sandbox path of a file -> the size the server lists for it. The
// download engine checks finished files against it.
//
// Threads: the download workers look sizes up while the main thread may rebuild the table. A
// table, once built, is never changed: a rebuild makes a new one and swaps it in under a mutex
// that guards only the pointer, and a lookup takes the pointer under that mutex and searches
// outside it. A lookup during a rebuild sees the old table or the new one, never half of one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vela::Scence::Launch {

class FileSizeTable {
public:
    FileSizeTable();

    // Rebuilds from `m_ServersContent_file`; when that is empty, the sandbox files.txt is read
    // and kept there as well. Main thread.
    void UpdateFileSizeDic(std::string& m_ServersContent_file);

    // Builds a new table from a files.txt text and puts it in place. A line counts when it has
    // exactly three fields: key = the sandbox path joined with field 1 (backslashes turned into
    // "/"), value = field 3 as a 64-bit number. A line whose path would leave the sandbox is
    // refused (error) and one whose size is not a number is skipped (warning); a path given twice
    // takes its later line, as the md5 dictionaries do.
    void Rebuild(std::string_view filesText);

    // The expected size of the file at `path` (a sandbox path as ResPaths::InSandbox makes it),
    // or -1 with the error "当前保存文件大小数量<count>". Any thread.
    std::int64_t GetFileSize(std::string_view path) const;

    std::size_t Count() const;

private:
    using Table = std::unordered_map<std::string, std::int64_t>;
    std::shared_ptr<const Table> Current() const;

    mutable std::mutex m_mutex;  // guards m_table (the pointer, not the table it points to)
    std::shared_ptr<const Table> m_table;
};

}  // namespace Vela::Scence::Launch
