/*
 * Groups a file list by level, joins the files of a group into one pack and cuts a pack back into
 * files. SplitPackByLevel turns the list into parallel levels, paths and sizes; Pack writes the
 * contents in list order, and Unpack reads them back by the listed sizes. A pack holds file
 * contents alone, without names, offsets or a header, so both sides need the same list in the same
 * order. With usePack off, Pack copies the files one by one instead.
 */
#include "update/AppSplitUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/assets/BuiltinResources.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"
#include "update/ResourceFileLock.h"
#include "update/TextLines.h"

namespace Vela {
namespace {

namespace fs = std::filesystem;
using Scence::Launch::ParseInt32;
using Scence::Launch::SplitFields;

// Listed sizes are signed 32-bit numbers, so a larger file could not be described in a list.
constexpr std::size_t kMaxFileBytes = std::numeric_limits<std::int32_t>::max();

// The result of fclose is lost here, which is why Pack closes its finished file by hand.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The folder part of `path` (before its last "/"), created when missing.
Engine::Status MakeFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/data/1/a.txt" needs "/data/1"; a bare name or a file directly under "/" needs no folder.
    if (slash == std::string::npos || slash == 0) return {};
    return Engine::CreateFolders(path.substr(0, slash));
}

// Why a level's lists cannot be used, or nothing.
std::optional<std::string> ListProblem(std::span<const std::string> paths,
                                       std::span<const std::int32_t> sizes) {
    // Pack and Unpack both ask this before they write anything, so one bad entry rejects the whole
    // level.
    if (paths.size() != sizes.size())
        return std::to_string(paths.size()) + " paths but " + std::to_string(sizes.size()) + " sizes";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!Engine::IsSafeRelativePath(paths[i]))
            return "the path " + Engine::QuotedForLog(paths[i]) + " would leave its root";
        if (sizes[i] < 0) return "the size of " + Engine::QuotedForLog(paths[i]) + " is negative";
    }
    return std::nullopt;
}

// An empty array may have no data pointer at all, which the C calls must not get.
bool WriteAll(std::FILE* file, ByteView bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    // Flushing after each file brings a write error up at once instead of leaving it in the buffer
    // until the close.
    return std::fflush(file) == 0;
}

bool ReadAll(std::FILE* file, std::span<std::uint8_t> bytes) {
    // A short read counts as a failure; asking for no bytes succeeds without touching the file.
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

// A resource that cannot be loaded gives an empty string, which callers cannot tell from an empty
// list.
std::string AppSplitUtil::GetFilesList() {
    return Engine::BuiltinResources::LoadText(FilesListPath).value_or(std::string());
}

std::string AppSplitUtil::GetAppVer() {
    return Engine::BuiltinResources::LoadText(AppVerPath).value_or(std::string());
}

// A line that is only a number closes the group of lines above it: "a.txt|5", "b.txt|7", "2" give
// level 2 with the paths a.txt and b.txt and the sizes 5 and 7. Lines after the last number belong
// to no group and are dropped without being checked.
bool AppSplitUtil::SplitPackByLevel(std::span<const std::string> lines, std::vector<int>& levels,
                                    std::vector<std::vector<std::string>>& paths,
                                    std::vector<std::vector<std::int32_t>>& sizes) {
    // Results are gathered aside and appended at the end, so a bad line leaves the caller's lists
    // untouched.
    std::vector<int> newLevels;
    std::vector<std::vector<std::string>> newPaths;
    std::vector<std::vector<std::int32_t>> newSizes;
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::int32_t> marker = ParseInt32(lines[i]);
        if (!marker) continue;
        // A marker on the first line, or right after another marker, adds no level. A group of
        // blank lines alone is still added, with empty lists.
        if (i > start) {
            std::vector<std::string> groupPaths;
            std::vector<std::int32_t> groupSizes;
            for (size_t j = start; j < i; ++j) {
                if (IsBlank(lines[j])) continue;
                const std::vector<std::string_view> fields = SplitFields(lines[j]);
                const std::optional<std::int32_t> size =
                    fields.size() >= 2 ? ParseInt32(fields[1]) : std::optional<std::int32_t>();
                if (!size || *size < 0) {
                    Engine::Log::Error("AppSplitUtil.SplitPackByLevel: line " + std::to_string(j + 1) +
                                       ": expected \"path|size\" with a size from 0 to 2147483647, got " +
                                       Engine::QuotedForLog(lines[j]));
                    return false;
                }
                groupPaths.emplace_back(fields[0]);
                groupSizes.push_back(*size);
            }
            newLevels.push_back(*marker);
            newPaths.push_back(std::move(groupPaths));
            newSizes.push_back(std::move(groupSizes));
        }
        start = i + 1;
    }
    // Appends rather than replaces; the three lists grow by the same count and so stay parallel.
    levels.insert(levels.end(), newLevels.begin(), newLevels.end());
    std::move(newPaths.begin(), newPaths.end(), std::back_inserter(paths));
    std::move(newSizes.begin(), newSizes.end(), std::back_inserter(sizes));
    return true;
}

bool AppSplitUtil::Pack(const std::string& sourceRoot, const std::string& destinationRoot,
                        std::span<const int> levels, std::span<const std::vector<std::string>> paths,
                        std::span<const std::vector<std::int32_t>> sizes) {
    Print("Pack:srcRoot={0},toRoot={1},packLevs={2},packList={3},packSizes={4}", sourceRoot, destinationRoot,
          levels.size(), paths.size(), sizes.size());
    if (levels.size() != paths.size() || levels.size() != sizes.size()) {
        Engine::Log::Error("AppSplitUtil.Pack: the level, path and size lists differ in length");
        return false;
    }
    // Levels run from the last position down to 1: of three, positions 2 and 1 are packed. The
    // call stands to the left of the && so that a failed level does not stop the others.
    bool allPacked = true;
    // The first group travels in the package itself.
    for (size_t position = levels.size(); position-- > 1;)
        allPacked = Pack(sourceRoot, destinationRoot, levels[position], paths[position], sizes[position]) &&
                    allPacked;
    return allPacked;
}

bool AppSplitUtil::Pack(const std::string& sourceRoot, const std::string& destinationRoot, int level,
                        std::span<const std::string> paths, std::span<const std::int32_t> sizes) {
    Print("Pack:srcRoot={0},toRoot={1},int={2},sizeLen={3},list={4},big={5}", sourceRoot, destinationRoot,
          level, sizes.size(), paths.size(), IsBigEndian());
    if (auto problem = ListProblem(paths, sizes)) {
        Engine::Log::Error("AppSplitUtil.Pack: level " + std::to_string(level) + " not packed: " + *problem);
        return false;
    }

    // Copying keeps each file under its own relative path. A failed copy is logged and the rest go
    // on; the listed sizes are not compared with the files.
    if (!usePack) {
        bool allCopied = true;
        for (const std::string& path : paths) {
            // No separator is added between root and path, so a trailing slash has to come with
            // the root.
            const std::string target = destinationRoot + path;
            std::error_code ec;
            Engine::Status folder = MakeFolderOf(target);
            if (folder) fs::copy_file(sourceRoot + path, target, fs::copy_options::overwrite_existing, ec);
            if (!folder || ec) {
                Engine::Log::Error("AppSplitUtil.Pack: cannot copy " + Engine::PathForLog(sourceRoot + path) +
                                   ": " + (folder ? ec.message() : folder.Error()));
                allCopied = false;
            }
        }
        return allCopied;
    }

    const std::string packPath = GetPackPath(destinationRoot, level);
    // The pack grows under a temporary name and is renamed only after it closed without an error,
    // so a failure midway leaves an existing pack as it was.
    const std::string part = packPath + ".part";
    // The file must be closed before this is called, as some platforms refuse to remove an open
    // one.
    auto fail = [&](const std::string& why) {
        std::remove(part.c_str());
        Engine::Log::Error("AppSplitUtil.Pack: level " + std::to_string(level) + " not packed: " + why);
        return false;
    };
    if (Engine::Status folder = MakeFolderOf(packPath); !folder) return fail(folder.Error());
    File pack(std::fopen(part.c_str(), "wb"));
    if (!pack) return fail("cannot create " + Engine::PathForLog(part) + ": " + SystemText(errno));

    bool sizesMatch = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string source = sourceRoot + paths[i];
        Engine::Result<std::string> read = Engine::ReadFile(source, kMaxFileBytes);
        if (!read) {
            pack.reset();
            return fail(read.Error());
        }
        ByteArray bytes(AsBytes(*read).begin(), AsBytes(*read).end());
        // Each file is reversed as one block, not word by word. Unpack reverses it again, which
        // restores the original order.
        if (IsBigEndian()) ReverseBytes(bytes);
        if (!WriteAll(pack.get(), bytes)) {
            // Taken before the close, which may overwrite errno.
            const int error = errno;
            pack.reset();
            return fail("cannot write " + Engine::PathForLog(part) + ": " + SystemText(error));
        }
        // A wrong size does not stop the loop, so one run reports each mismatch. The pack is still
        // put in place, but the result is false.
        if (bytes.size() != static_cast<size_t>(sizes[i])) {
            Engine::Log::Error(std::to_string(sizes[i]) + "-" + std::to_string(bytes.size()) + "___" +
                               source);
            sizesMatch = false;
        }
    }
    // Releasing the pointer first keeps its deleter from closing the file a second time.
    if (std::fclose(pack.release()) != 0)
        return fail("cannot write " + Engine::PathForLog(part) + ": " + SystemText(errno));
    std::error_code ec;
    fs::rename(part, packPath, ec);
    if (ec) return fail("cannot replace " + Engine::PathForLog(packPath) + ": " + ec.message());
    return sizesMatch;
}

bool AppSplitUtil::Unpack(const std::string& packPath, const std::string& destinationRoot, int level,
                          std::span<const std::string> paths, std::span<const std::int32_t> sizes,
                          bool overwrite, const ProgressCallback& progress, int pauseKb) {
    Print("Unpack:upkfilepath={0},toRoot={1},lev={2},sizeLen={3},lisOverev={4},list={5},big={6}", packPath,
          destinationRoot, level, sizes.size(), overwrite, paths.size(), IsBigEndian());
    auto fail = [&](const std::string& why) {
        Engine::Log::Error("AppSplitUtil.Unpack: " + Engine::PathForLog(packPath) + ": " + why);
        return false;
    };
    std::error_code ec;
    // With an error code passed in, a path that cannot be queried counts as missing instead of
    // throwing.
    if (!fs::is_regular_file(packPath, ec)) return fail("no such pack file");
    File pack(std::fopen(packPath.c_str(), "rb"));
    if (!pack) return fail(SystemText(errno));
    const std::uint64_t length = fs::file_size(packPath, ec);
    // An empty pack is refused even if the list names no files or only empty ones.
    if (ec || length == 0) return fail("the pack is empty");
    if (auto problem = ListProblem(paths, sizes)) return fail(*problem);
    // Summed in 64 bits, since two files of 2147483647 bytes already exceed 32 signed bits. A pack
    // longer than the sum is accepted and its tail is not read.
    std::uint64_t listed = 0;
    for (std::int32_t size : sizes) listed += static_cast<std::uint64_t>(size);
    if (listed > length)
        return fail("the pack holds " + std::to_string(length) + " bytes, fewer than the " +
                    std::to_string(listed) + " its list gives; nothing unpacked");

    bool allWritten = true;
    std::uint64_t sincePause = 0;
    // A negative pause counts as 0, which pauses after every written file that has content. With
    // 1024 the pause comes once more than 1048576 bytes have gone by.
    const std::uint64_t pauseBytes = static_cast<std::uint64_t>(std::max(pauseKb, 0)) * 1024;
    const int count = static_cast<int>(paths.size());
    ByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes.resize(static_cast<size_t>(sizes[i]));
        // Reading comes before the check for an existing target because it is what moves the pack
        // on to the next file. A short read ends the unpacking, and files written before it stay.
        if (!ReadAll(pack.get(), bytes))
            return fail("it ended early while reading " + Engine::QuotedForLog(paths[i]));
        // Reported with a zero-based index before the file is written, and for skipped files too.
        if (progress) progress(i, count, paths[i]);
        sincePause += bytes.size();
        const std::string target = destinationRoot + paths[i];
        if (!overwrite && fs::exists(target, ec)) continue;
        if (IsBigEndian()) ReverseBytes(bytes);
        Engine::Status written = MakeFolderOf(target);
        if (written) {
            // Held for one file at a time, so whoever else needs the mutex waits for a single
            // write and not through the pause below.
            std::lock_guard lock(ResourceFileWriteMutex());
            written = Engine::WriteFileAtomic(target, AsText(bytes));
        }
        // A failed write costs only this file, as the position in the pack is already past it.
        if (!written) {
            Engine::Log::Error("AppSplitUtil.Unpack: " + written.Error());
            allWritten = false;
        }
        // Skipped files count towards the bytes but leave the loop step earlier, so their pause
        // falls after the next file that is not skipped.
        if (sincePause > pauseBytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sincePause = 0;
        }
    }
    return allWritten;
}

// The level is the file name: root "out" and level 2 give "out/2". Packing two groups of the same
// level under one root would replace the first pack with the second.
std::string AppSplitUtil::GetPackPath(std::string_view root, int level) {
    return fmt::format("{0}/{1}", root, level);
}

void AppSplitUtil::ReverseBytes(std::span<std::uint8_t> bytes) {
    std::reverse(bytes.begin(), bytes.end());
}

}  // namespace Vela
