#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Engine {

// The whole file as bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// The steps of WriteFileAtomic, in order.
enum class AtomicWriteStep { RemoveStaleTemp, OpenTemp, WriteTemp, SyncTemp, Replace };

// Writes `bytes` to `target` so that a crash at any moment leaves at `target` either the old
// complete file or the new complete file: the text goes to `target` + ".tmp" (a leftover one is
// removed first), is flushed to disk, and then replaces the target in one atomic rename.
// Parent folders are created. On failure the temporary file is removed, the target is untouched
// and `error` (when given) says what failed.
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error = nullptr);

// Test seam: called before each step; returning false makes that step fail as an I/O error would.
// A hook may also end the process to simulate a crash at that step. Pass nothing to clear.
void SetAtomicWriteHook(std::function<bool(AtomicWriteStep)> hook);

}  // namespace Vela::Engine
