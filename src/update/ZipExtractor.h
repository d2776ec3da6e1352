#pragma once
// Extracts a zip archive into a folder one entry at a time, so that the stepwise unzip can spread
// the work over frames and the unzip at once can share every rule with it:
//  - entry names are taken as UTF-8, byte for byte;
//  - a name that would leave the destination (absolute, "..", a drive letter, also when written
//    with backslashes) is refused with an error line and skipped; other backslashes separate folders;
//  - a file is written in chunks beside its target ("<target>.unzip-part") and renamed over it once
//    whole, so a failing entry keeps the old file; it may not inflate past its declared size;
//  - all entries together may not inflate past the cap given at opening; once reached, the
//    extraction stops with an error.
// Main thread, or any single thread: one extractor is not shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct zip;

namespace Vela::Common::zip {

class ZipExtractor {
public:
    enum class Step {
        Folder,    // a folder entry: its folder exists now
        File,      // a file was written
        Failed,    // a file entry failed ("item uncompless fail:<target>" logged)
        Refused,   // an entry name that leaves the destination, skipped (logged)
        Finished,  // no entry left
        Stopped,   // the cap was reached; nothing more is extracted (logged)
    };

    // Opens `archive` for extraction into `destination`, creating that folder. Null, with the
    // reason logged, when the archive is missing ("源文件不存在"), not a zip archive, or the folder
    // cannot be made.
    static std::unique_ptr<ZipExtractor> Open(const std::string& archive, const std::string& destination,
                                              std::uint64_t maxBytes);
    ~ZipExtractor();
    ZipExtractor(const ZipExtractor&) = delete;
    ZipExtractor& operator=(const ZipExtractor&) = delete;

    // Handles the next entry. `onChunk` gets the share of the archive read so far (0..1) after
    // every chunk of a file.
    Step ExtractNext(const std::function<void(double share)>& onChunk);
    // Handles entries until one file was written or failed, or none is left; `anyFailed` is set
    // when an entry failed or was refused.
    Step ExtractNextFile(const std::function<void(double share)>& onChunk, bool& anyFailed);

    // Bytes copied per read of an entry.
    static constexpr std::size_t kChunkBytes = 5120;

private:
    ZipExtractor(::zip* archive, std::string destination, std::uint64_t archiveLength,
                 std::uint64_t maxBytes);
    // Writes entry `index` to `target`; false on failure with `error` set.
    bool WriteFile(std::uint64_t index, const std::string& target, std::uint64_t size,
                   std::uint64_t packedSize, const std::function<void(double)>& onChunk, std::string& error);

    ::zip* m_archive;
    std::string m_destination;
    std::uint64_t m_archiveLength;
    std::uint64_t m_maxBytes;
    std::uint64_t m_entryCount;
    std::uint64_t m_next = 0;
    std::uint64_t m_written = 0;     // bytes of every entry so far
    std::uint64_t m_packedDone = 0;  // compressed bytes of the entries before the next one
    bool m_stopped = false;
};

}  // namespace Vela::Common::zip
