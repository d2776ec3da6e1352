/*
 * Unpacks a zip archive through libzip, one entry per call, so a caller can pause between entries.
 * Open checks the archive and makes the destination before an extractor exists. ExtractNext then
 * sorts the entry at m_next into folder, refused name or file, and hands files to WriteFile, which
 * streams them into a part file and renames it over the target. Two running totals must be kept
 * apart: m_written counts inflated bytes against the cap, m_packedDone counts compressed bytes for
 * the progress share. Once m_stopped is set, every later call returns Stopped.
 */
#include "update/ZipExtractor.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"

namespace Vela::Common::zip {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryFailed = "item uncompless fail:";
constexpr const char* kPartSuffix = ".unzip-part";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

// Creates the folder part of `path` (before its last "/").
bool MakeParentFolder(const std::string& path, std::string& error) {
    // For "out/a/b.txt" the last slash is at 5, so "out/a" is created. Without a slash, or with
    // only a leading one, there is no folder to make and the call succeeds.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    Engine::Status made = Engine::CreateFolders(path.substr(0, slash));
    if (!made) error = made.Error();
    return made.Ok();
}

}  // namespace

std::unique_ptr<ZipExtractor> ZipExtractor::Open(const std::string& archive, const std::string& destination,
                                                 std::uint64_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) {
        Engine::Log::Error("源文件不存在");
        return nullptr;
    }
    // A failed size query does not stop the opening: the last return checks ec and passes 0, which
    // makes WriteFile skip its progress calls.
    const std::uint64_t length = fs::file_size(archive, ec);
    int code = 0;
    ::zip* opened = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!opened) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text belongs to the error object, so it has to be logged before zip_error_fini
        // releases it.
        Engine::Log::Error("cannot unzip " + Engine::PathForLog(archive) + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    if (Engine::Status made = Engine::CreateFolders(destination); !made) {
        Engine::Log::Error(made.Error());
        // Nothing owns the handle until the extractor is built, so an exit in between must discard
        // it by hand.
        zip_discard(opened);
        return nullptr;
    }
    return std::unique_ptr<ZipExtractor>(new ZipExtractor(opened, destination, ec ? 0 : length, maxBytes));
}

// libzip reports a missing archive as -1 entries; raising that to 0 before the unsigned cast keeps
// it from becoming a huge count.
ZipExtractor::ZipExtractor(::zip* archive, std::string destination, std::uint64_t archiveLength,
                           std::uint64_t maxBytes)
    : m_archive(archive),
      m_destination(std::move(destination)),
      m_archiveLength(archiveLength),
      m_maxBytes(maxBytes),
      m_entryCount(static_cast<std::uint64_t>(std::max<zip_int64_t>(zip_get_num_entries(archive, 0), 0))) {}

ZipExtractor::~ZipExtractor() {
    // The archive was opened read-only, so there are no changes to save and discarding is enough.
    zip_discard(m_archive);
}

ZipExtractor::Step ZipExtractor::ExtractNextFile(const std::function<void(double)>& onChunk,
                                                 bool& anyFailed) {
    for (;;) {
        const Step step = ExtractNext(onChunk);
        // The flag is only ever set, so one variable can collect failures over a whole archive.
        // Stopped does not touch it; the caller has to look at the returned step for that.
        if (step == Step::Refused || step == Step::Failed) anyFailed = true;
        if (step == Step::Folder || step == Step::Refused) continue;
        return step;
    }
}

ZipExtractor::Step ZipExtractor::ExtractNext(const std::function<void(double)>& onChunk) {
    if (m_stopped) return Step::Stopped;
    if (m_next >= m_entryCount) return Step::Finished;
    // The index moves on before anything can fail, so the next call passes over a bad entry
    // instead of meeting it again.
    const std::uint64_t index = m_next++;

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag hands back the stored bytes; without it libzip may convert the name from the
    // encoding it guesses.
    const char* rawName = zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
    if (!rawName || zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
        Engine::Log::Error(std::string(kEntryFailed) + Engine::PathForLog(m_destination) + " (entry " +
                           std::to_string(index) + ": " + zip_strerror(m_archive) + ")");
        return Step::Failed;
    }
    // A field of the stat means something only if its valid bit is set. An unknown packed size
    // counts as 0 and merely leaves the progress where it is.
    const std::uint64_t packedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    const std::string name = rawName;
    if (!Engine::IsSafeRelativePath(name)) {
        // A skipped entry still occupies its part of the archive, so it counts towards the
        // progress of those after it.
        m_packedDone += packedSize;
        Engine::Log::Error("zip entry refused, its name leaves the destination folder " +
                           Engine::PathForLog(m_destination) + ": " + Engine::QuotedForLog(name));
        return Step::Refused;
    }
    std::string relative = name;
    // "a\b.txt" becomes "a/b.txt", and "a\" becomes "a/", which the test below then takes for a
    // folder entry.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string target = m_destination + "/" + relative;

    if (relative.ends_with('/')) {
        m_packedDone += packedSize;
        if (Engine::Status made = Engine::CreateFolders(target); !made) {
            Engine::Log::Error(std::string(kEntryFailed) + Engine::PathForLog(target) + " (" + made.Error() +
                               ")");
            return Step::Failed;
        }
        return Step::Folder;
    }

    // An entry without a known size is treated as empty, so its first inflated byte makes
    // WriteFile give it up.
    const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    std::string error;
    const bool written = WriteFile(index, target, size, packedSize, onChunk, error);
    // This must follow WriteFile, which adds the current entry's packed share itself; adding it
    // earlier would count it twice. It also applies to failed files.
    m_packedDone += packedSize;
    if (!written) {
        Engine::Log::Error(std::string(kEntryFailed) + Engine::PathForLog(target) + " (" + error + ")");
        // WriteFile returns false for one bad file and for the reached cap alike; m_stopped tells
        // them apart.
        if (m_stopped) {
            Engine::Log::Error("unzip of " + Engine::PathForLog(m_destination) + " stopped: the archive " +
                               "inflates to more than the " + std::to_string(m_maxBytes) + " bytes allowed");
            return Step::Stopped;
        }
        return Step::Failed;
    }
    return Step::File;
}

bool ZipExtractor::WriteFile(std::uint64_t index, const std::string& target, std::uint64_t size,
                             std::uint64_t packedSize, const std::function<void(double)>& onChunk,
                             std::string& error) {
    if (!MakeParentFolder(target, error)) return false;
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(m_archive, index, 0));
    if (!entry) {
        error = zip_strerror(m_archive);
        return false;
    }
    // Lying in the target's own folder, the part file can be renamed without crossing file
    // systems.
    const std::string part = target + kPartSuffix;
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(part.c_str(), "wb"));
    if (!out) {
        error = "cannot create " + Engine::PathForLog(part) + ": " + SystemText(errno);
        return false;
    }
    // Closes the part file before removing it, since Windows does not delete a file that is open
    // this way. The result is always false, so a failing step can return it directly.
    auto abandon = [&](std::string why) {
        out.reset();
        std::remove(part.c_str());
        error = std::move(why);
        return false;
    };

    char buffer[kChunkBytes];
    std::uint64_t copied = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) return abandon(zip_file_strerror(entry.get()));
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
        // The declared size is what the entry may be; a stream that goes on is not this entry.
        if (copied > size) return abandon("it inflates past its declared " + std::to_string(size) + " bytes");
        // Checked before the write, so the chunk that crosses the cap never reaches the part file.
        // With a cap of 10000 and 6000 bytes written earlier, copied may reach 4000; at 4001 the
        // extraction stops.
        if (m_written + copied > m_maxBytes) {
            m_stopped = true;
            return abandon("the archive inflates to more than the " + std::to_string(m_maxBytes) +
                           " bytes allowed");
        }
        if (std::fwrite(buffer, 1, static_cast<size_t>(n), out.get()) != static_cast<size_t>(n))
            return abandon("cannot write " + Engine::PathForLog(part) + ": " + SystemText(errno));
        if (onChunk && m_archiveLength > 0) {
            // With an archive of 1000 bytes, 400 packed bytes done and an entry of 200 packed and
            // 10240 inflated bytes, the first 5120 bytes give (400 + 200 * 0.5) / 1000 = 0.5. The
            // max avoids a division by zero.
            const double read = static_cast<double>(m_packedDone) +
                                static_cast<double>(packedSize) * static_cast<double>(copied) /
                                    static_cast<double>(std::max<std::uint64_t>(size, 1));
            onChunk(std::clamp(read / static_cast<double>(m_archiveLength), 0.0, 1.0));
        }
    }
    // The loop has already ruled out too many bytes, so a difference here means the stream ended
    // early.
    if (copied != size)
        return abandon("it holds " + std::to_string(copied) + " of its declared " + std::to_string(size) +
                       " bytes");
    // Closing flushes buffered data and can fail although every fwrite succeeded, so it is checked
    // before the rename. release() keeps FileCloser from closing the file again.
    if (std::fclose(out.release()) != 0) {
        std::remove(part.c_str());
        error = "cannot write " + Engine::PathForLog(part) + ": " + SystemText(errno);
        return false;
    }
    std::error_code ec;
    // Up to this step an existing target is untouched; the rename replaces it in one go.
    fs::rename(part, target, ec);
    if (ec) {
        std::remove(part.c_str());
        error = "cannot replace it: " + ec.message();
        return false;
    }
    // Added only once the file is in place; during the loop the cap test adds copied itself.
    m_written += copied;
    // An empty file delivers no chunk, so its progress is reported here instead.
    if (onChunk && size == 0 && m_archiveLength > 0)
        onChunk(std::clamp(
            static_cast<double>(m_packedDone + packedSize) / static_cast<double>(m_archiveLength), 0.0, 1.0));
    return true;
}

}  // namespace Vela::Common::zip
