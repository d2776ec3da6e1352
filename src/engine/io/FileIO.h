#pragma once
// Whole-file reads and crash-safe whole-file writes.
//
// Both check what they open: a read takes only a regular file, never a folder, a device or a pipe,
// and allocates no more than a stated bound; a write refuses a target that is a folder and says so
// when a parent folder cannot be made because a file stands in its place. Every failure is a
// message that names the file (escaped, see LogText.h) and the reason, with the system's error
// text where the system gave one.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Vela::Engine {

// The largest file a read takes unless told otherwise: far above any settings, scene, template or
// list file, far below what would hurt a phone.
inline constexpr std::size_t kDefaultMaxReadBytes = 64u << 20;

// The whole file as bytes. Fails on a missing or unreadable file, a folder or another file that is
// not a regular file, and a file larger than `maxBytes` (refused before anything is allocated).
Result<std::string> ReadFile(const std::filesystem::path& path, std::size_t maxBytes = kDefaultMaxReadBytes);

// Like ReadFile, but a missing file is not a failure: nothing is returned for it. For files whose
// absence is a normal state (first start, no list yet); anything else that stops the read still fails.
Result<std::optional<std::string>> ReadFileIfPresent(const std::filesystem::path& path,
                                                     std::size_t maxBytes = kDefaultMaxReadBytes);

// A regular file (not a folder, not missing) is at `path`; an empty path is none.
bool IsFile(const std::filesystem::path& path);

// Creates `folder` and its missing parents. Fails naming the folder and the reason; when a file
// stands where one of the folders should be, the reason names that file.
Status CreateFolders(const std::filesystem::path& folder);

// The steps of WriteFileAtomic, in order.
enum class AtomicWriteStep { RemoveStaleTemp, OpenTemp, WriteTemp, SyncTemp, Replace };

// Writes `bytes` to `target` so that a crash at any moment leaves at `target` either the old
// complete file or the new complete file: the text goes to a temporary file next to the target, is
// flushed to disk, and then replaces the target in one atomic rename. Parent folders are created.
// On failure the temporary file is removed and the target is untouched.
//
// Temporary files are named "<target>.tmp.<process id>.<counter>", created exclusively, so every
// writer — another thread or another process — has its own and two writers of one target never
// rename each other's half-written text: the target ends as one writer's whole version. Each
// writer holds an exclusive lock (flock) on its temporary file from creating it until after the
// rename. Leftovers of writers that died ("<target>.tmp" and "<target>.tmp.<n>.<n>") are removed
// first, but only those whose lock can be taken: a lock is released when its holder ends, so a
// file still locked belongs to a live writer and is left alone. Where the file system has no
// locks, leftovers are kept rather than risk removing a live writer's file.
Status WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Test seam: called before each step; returning false makes that step fail as an I/O error would.
// A hook may also end the process to simulate a crash at that step. Pass nothing to clear.
void SetAtomicWriteHook(std::function<bool(AtomicWriteStep)> hook);

}  // namespace Vela::Engine
