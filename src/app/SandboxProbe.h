#pragma once
// Whether the sandbox can take a write: when it cannot (a read-only or full disk, a folder that is
// gone), the resource check fails with the network event like any failed download, and a retry
// cannot help. `vela run` probes it then, to name the real cause.

#include <filesystem>
#include <optional>
#include <string>

namespace Vela::App {

// Nothing when a small file could be written, synced and removed in `sandbox`; otherwise the
// system's reason ("Read-only file system", "No space left on device", ...).
std::optional<std::string> SandboxWriteProblem(const std::filesystem::path& sandbox);

}  // namespace Vela::App
