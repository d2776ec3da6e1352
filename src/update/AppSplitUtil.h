#pragma once
// Split packages: whether the installed package carries only the base subset, and the packer and
// unpacker of level packs. A level pack holds the files of one level of the level list, their
// bytes one after the other with no header, lengths or filler; the list's sizes say where each
// file ends.
//
// Level list ("filesList.txt" among the package's built-in resources): a line that is a 32-bit
// integer is a level marker and ends a group; every other line is "path|size". The marker after a
// group gives its level; lines after the last marker belong to no group.
//
//   a|10        group [a, b], level 1
//   b|20
//   1
//   c|5         group [c], level 2
//   2
//   d|7         no group
//
// The list and the packs are outside input: a line that is not "path|size", a negative size or
// one that does not fit 32 bits fails the whole list; a path that would leave its root, lists of
// different lengths, or a pack shorter than its sizes fail a pack or unpack before anything is
// written. Main thread, or one thread at a time; unpacked files are written under the resource
// file lock (ResourceFileLock.h).

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "update/ByteArray.h"

namespace Vela {

class AppSplitUtil {
public:
    static inline bool isSplit = true;  // the package carries only the base subset
    static inline bool usePack = true;  // the packer writes level packs instead of copying files

    static constexpr std::string_view AppSplitDir = "AppSplitDir/";
    static constexpr std::string_view AppVerPath = "appVer";
    static constexpr std::string_view FilesListPath = "filesList";
    static constexpr std::string_view ext = ".txt";

    using ProgressCallback = std::function<void(int index, int count, const std::string& path)>;

    // Texts of the built-in resources "filesList" and "appVer" (filesList.txt and appVer.txt in the
    // package's built-in resources folder, through the engine's asset store); empty when missing.
    static std::string GetFilesList();
    static std::string GetAppVer();

    // Appends one level, one path array and one size array per group of `lines`. False, with the
    // line logged and nothing appended, when a grouped line is not "path|size" with a size from 0
    // to 2^31-1. Blank lines are skipped.
    static bool SplitPackByLevel(std::span<const std::string> lines, std::vector<int>& levels,
                                 std::vector<std::vector<std::string>>& paths,
                                 std::vector<std::vector<std::int32_t>>& sizes);

    // Writes the pack of every group except the first, last group first. False when a list is
    // inconsistent or a pack failed (the others are still written).
    static bool Pack(const std::string& sourceRoot, const std::string& destinationRoot,
                     std::span<const int> levels, std::span<const std::vector<std::string>> paths,
                     std::span<const std::vector<std::int32_t>> sizes);
    // Writes the pack of one level: the files sourceRoot + path (plain concatenation) one after the
    // other into GetPackPath(destinationRoot, level), replacing it once complete. A file whose
    // length differs from its listed size is logged ("<size>-<length>___<path>") and packed as it
    // is, and the result is false. Without `usePack`, copies each file to destinationRoot + path.
    static bool Pack(const std::string& sourceRoot, const std::string& destinationRoot, int level,
                     std::span<const std::string> paths, std::span<const std::int32_t> sizes);

    // Writes the files of the pack at `packPath` to destinationRoot + path; a file that exists is
    // replaced only with `overwrite`. `progress` (optional) gets (position, file count, path) per
    // file. After more than `pauseKb` KB written the unpacker pauses for a millisecond, so
    // threads that share the storage get their turn. False, with nothing written, on an empty or
    // missing pack and on one shorter than its sizes; a file that cannot be written is logged, the
    // rest follow and the result is false. Each file is replaced whole (temporary file, rename).
    static bool Unpack(const std::string& packPath, const std::string& destinationRoot, int level,
                       std::span<const std::string> paths, std::span<const std::int32_t> sizes,
                       bool overwrite, const ProgressCallback& progress = {}, int pauseKb = 1024);

    static std::string GetPackPath(std::string_view root, int level);
    // The byte order the packs are written in is this machine's; treated as little-endian.
    static bool IsBigEndian() { return false; }
    static void ReverseBytes(std::span<std::uint8_t> bytes);

    // Logs the text made from `format` ("{0}", "{1}", ... as placeholders) as a warning. A format
    // that does not fit its arguments is logged as it is.
    template <class... Args>
    static void Print(std::string_view format, const Args&... args) {
        try {
            Engine::Log::Warning(fmt::format(fmt::runtime(format), Shown(args)...));
        } catch (const fmt::format_error&) {
            Engine::Log::Warning(format);
        }
    }

private:
    // Flags are shown as "True" and "False".
    template <class T>
    static const T& Shown(const T& value) {
        return value;
    }
    static std::string_view Shown(bool value) { return value ? "True" : "False"; }
};

}  // namespace Vela
