// CompressUtil: zip archives — writing a folder's files, reading one from memory, extracting.

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "update/CompressUtil.h"
#include "update/ResCheckData.h"
#include "update/ZipExtractor.h"

namespace Vela::Common::zip {
namespace {

namespace fs = std::filesystem;

constexpr int kZipLevel = 9;
constexpr size_t kArchiveReadBytes = 4096;

// The zip tools' texts go to the console (standard output), not to the log.
void ConsoleLine(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    // Flushed per line, so the text shows at once even when standard output is a pipe or a file.
    std::fflush(stdout);
}

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied into a string before zip_error_fini
    // frees it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct FileToZip {
    fs::path path;
    std::string entryName;  // "/"-separated below the zipped folder
};

// Compares the files themselves, not the spelling of their paths. When the comparison fails, as it
// does while the target archive does not exist yet, the answer is false and the file is kept.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// An archive without entries is its end record alone; libzip writes no file for it.
constexpr std::uint8_t kEmptyArchive[22] = {0x50, 0x4B, 0x05, 0x06};

// Writes `files` into a new archive at `zipPath`; libzip builds it beside the target and renames
// it into place on success, so an old archive survives a failure. Console texts on failure.
bool WriteArchive(const std::vector<FileToZip>& files, const std::string& zipPath) {
    auto fail = [](const std::string& why) {
        ConsoleLine("Exception during processing " + why);
        return false;
    };
    if (files.empty()) {
        Engine::Status written = Engine::WriteFileAtomic(zipPath, AsText(kEmptyArchive));
        return written ? true : fail(written.Error());
    }
    int code = 0;
    ::zip* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return fail("cannot create " + Engine::PathForLog(zipPath) + ": " + ZipErrorText(code));
    // One time for all entries: each carries the moment of packing, not its file's own
    // modification time.
    const std::time_t now = std::time(nullptr);
    for (const FileToZip& file : files) {
        // Only names the file as a source (from offset 0 to its end); the content must stay in
        // place until zip_close.
        zip_source_t* source = zip_source_file(archive, file.path.c_str(), 0, -1);
        zip_int64_t index = source ? zip_file_add(archive, file.entryName.c_str(), source,
                                                  ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                   : -1;
        if (index < 0) {
            // The archive owns the source only once zip_file_add has succeeded; before that it
            // must be freed here.
            if (source) zip_source_free(source);
            // The error text lives in the archive, so it has to be copied before zip_discard frees
            // it.
            std::string why = Engine::PathForLog(file.path) + ": " + zip_strerror(archive);
            zip_discard(archive);
            return fail(why);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kZipLevel) != 0 ||
            zip_file_set_mtime(archive, entry, now, 0) != 0) {
            std::string why = Engine::PathForLog(file.path) + ": " + zip_strerror(archive);
            zip_discard(archive);
            return fail(why);
        }
    }
    // The files are read here; a file that went away or cannot be read fails the whole archive.
    if (zip_close(archive) != 0) {
        std::string why = Engine::PathForLog(zipPath) + ": " + zip_strerror(archive);
        zip_discard(archive);
        return fail(why);
    }
    return true;
}

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    ConsoleLine("Cannot find directory '" + folder + "'");
    return false;
}

// Directory iteration has no defined order; sorting by entry name gives the same file set the same
// entry order on each run.
void SortByName(std::vector<FileToZip>& files) {
    std::sort(files.begin(), files.end(),
              [](const FileToZip& a, const FileToZip& b) { return a.entryName < b.entryName; });
}

struct ArchiveCloser {
    // These archives are only read, so there is nothing to write back: discarding frees the
    // archive along with the source it owns.
    void operator()(::zip* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string UnzipTip(double percent) {
    return fmt::format("大侠稍等，正在飞速解压中，解压过程不消耗流量... {:.2f}%", percent);
}

}  // namespace

// Takes the regular files directly in the folder and names each entry by its bare file name;
// subfolders are not entered. An archive being rewritten inside that same folder is left out of
// itself.
bool CompressUtil::ZipFile(const std::string& filesPath, const std::string& zipFilePath) {
    if (!FolderExists(filesPath)) return false;
    std::vector<FileToZip> files;
    std::error_code ec;
    for (fs::directory_iterator it(filesPath, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || SameFile(it->path(), zipFilePath)) continue;
        files.push_back({it->path(), it->path().filename().string()});
    }
    // A listing error also ends the loop, so it is told apart from a normal end here, before a
    // partial list could replace the old archive.
    if (ec) {
        ConsoleLine("Exception during processing cannot list " + Engine::PathForLog(filesPath) + ": " +
                    ec.message());
        return false;
    }
    SortByName(files);
    return WriteArchive(files, zipFilePath);
}

// Walks the whole tree. Folders get no entries of their own, so an empty one leaves no trace in
// the archive.
bool CompressUtil::ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile,
                                    const std::set<std::string>& ignoreExtensions) {
    if (!FolderExists(strDirectory)) return false;
    std::vector<FileToZip> files;
    std::error_code ec;
    const fs::path root(strDirectory);
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || SameFile(it->path(), zipedFile)) continue;
        // Extensions are matched with their dot and by exact case: "a.tar.gz" is tested as ".gz",
        // and ".GZ" would not match it.
        if (ignoreExtensions.contains(it->path().extension().string())) continue;
        // With root "res", the file "res/ui/a.png" becomes the entry "ui/a.png".
        files.push_back({it->path(), it->path().lexically_relative(root).generic_string()});
    }
    if (ec) {
        ConsoleLine("Exception during processing cannot list " + Engine::PathForLog(strDirectory) + ": " +
                    ec.message());
        return false;
    }
    SortByName(files);
    return WriteArchive(files, zipedFile);
}

// Returns the content of the first entry that is not a folder and ignores the rest. An empty
// result comes with a logged error, unless that file is itself empty.
ByteArray CompressUtil::ICDecompressFromZlib(ByteView bytes, std::uint64_t maxBytes) {
    auto fail = [](const std::string& why) {
        Engine::Log::Error("CompressUtil.ICDecompressFromZlib: " + why);
        return ByteArray{};
    };
    // libzip takes an empty buffer for an archive without entries; it is no archive at all.
    if (bytes.empty()) return fail("not a zip archive (the input is empty)");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer; it reads straight from `bytes`, which must
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // A successful open takes over the source; after a failed one it is still ours and is freed
    // below.
    std::unique_ptr<::zip, ArchiveCloser> archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error)
                                                         : nullptr);
    if (!archive) {
        std::string why = std::string("not a zip archive (") + zip_error_strerror(&error) + ")";
        zip_error_fini(&error);
        if (source) zip_source_free(source);
        return fail(why);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        // A name ending in "/" marks a folder entry, which has no content to return.
        if (!name || std::string_view(name).ends_with('/')) continue;
        std::unique_ptr<zip_file_t, EntryCloser> entry(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!entry) return fail(std::string("cannot read its first file: ") + zip_strerror(archive.get()));
        ByteArray out;
        std::uint8_t buffer[kArchiveReadBytes];
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
            if (n < 0)
                return fail(std::string("cannot read its first file: ") + zip_file_strerror(entry.get()));
            if (n == 0) return out;
            // Counts the bytes really inflated, before they are appended, so `out` never grows
            // past the limit. With maxBytes 5000, a first read of 4096 fits and a second of 1000
            // fails; exactly 5000 bytes pass.
            if (out.size() + static_cast<std::uint64_t>(n) > maxBytes)
                return fail("its first file inflates to more than the " + std::to_string(maxBytes) +
                            " bytes allowed");
            out.insert(out.end(), buffer, buffer + n);
        }
    }
    return fail("the archive holds no file");
}

// Goes on after a failed or refused entry, so the others are still extracted, and reports it in
// the final result. Only a stop ends the run early.
bool CompressUtil::DecompressFromZlib(const std::string& zipFilePath, const std::string& decPath,
                                      const std::function<void(int)>& progress, std::uint64_t maxBytes) {
    std::unique_ptr<ZipExtractor> extractor = ZipExtractor::Open(zipFilePath, decPath, maxBytes);
    if (!extractor) return false;
    std::function<void(double)> onChunk;
    // The share is scaled to whole percent and cut, not rounded: 0.256 is reported as 25.
    if (progress) onChunk = [&](double share) { progress(static_cast<int>(share * 100.0)); };
    bool allDone = true;
    for (;;) {
        switch (extractor->ExtractNext(onChunk)) {
            case ZipExtractor::Step::Finished:
                return allDone;
            case ZipExtractor::Step::Stopped:
                return false;
            case ZipExtractor::Step::Failed:
            case ZipExtractor::Step::Refused:
                allDone = false;
                // Leaves the switch only; the loop goes on to the next entry.
                break;
            case ZipExtractor::Step::Folder:
            case ZipExtractor::Step::File:
                break;
        }
    }
}

// The paths are taken by value because the coroutine outlives the call's arguments across its
// suspensions. `display` is a reference and must stay alive until the task ends.
Engine::Task CompressUtil::DecompressFromZlibAsync(std::string zipFilePath, std::string decPath,
                                                   Scence::Launch::ResCheckData& display,
                                                   std::uint64_t maxBytes) {
    std::unique_ptr<ZipExtractor> extractor = ZipExtractor::Open(zipFilePath, decPath, maxBytes);
    if (!extractor) co_return;
    const std::function<void(double)> onChunk = [&display](double share) {
        double whole = 0;
        // Keeps only the fraction of ten times the share, so the bar fills once per tenth of the
        // work: 0.37 gives 3.7 and shows 0.7, while the text shows 37.00%.
        display.v_UnZipProgress = static_cast<float>(std::modf(share * 10.0, &whole));
        display.v_ForceReflash_WinResCheck_Tips_Content = UnzipTip(share * 100.0);
    };
    for (;;) {
        bool anyFailed = false;
        const ZipExtractor::Step step = extractor->ExtractNextFile(onChunk, anyFailed);
        if (step == ZipExtractor::Step::Finished || step == ZipExtractor::Step::Stopped) co_return;
        display.v_SetUpdateVal_Tips_Lock = true;
        // Hands the frame back after each step, so the new progress can be drawn and the game
        // keeps running between steps.
        co_await Engine::NextFrame();
    }
}

// Makes sure the folder of a file path exists. What follows the last "/" counts as the file name:
// "a/b/c.txt" and "a/b/" both create "a/b", while "a/b" creates only "a".
bool CompressUtil::CheckFilePath(const std::string& pFilePath) {
    const size_t slash = pFilePath.rfind('/');
    // A bare name or a file directly under "/" has no folder to create.
    if (slash == std::string::npos || slash == 0) return true;
    std::error_code ec;
    const std::string folder = pFilePath.substr(0, slash);
    if (fs::is_directory(folder, ec)) return true;
    Engine::Status made = Engine::CreateFolders(folder);
    if (!made) Engine::Log::Error(made.Error());
    return made.Ok();
}

}  // namespace Vela::Common::zip
