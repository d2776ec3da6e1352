#pragma once
// The client's code-patch runtime: it takes patches for the game's code modules as byte streams,
// checks them and keeps them by module name until the code that applies them asks. Patches are
// files in the sandbox's config folder, "config/<module>.patch.bytes", that arrive with the
// resource update; the check loads them before the game starts (LoadPatchesFromSandbox).
//
// Patch file (little-endian):
//
//   offset      length  content
//   0           4       magic "VPCH"
//   4           2       format version, 1
//   6           2       length N of the module name, 1..64
//   8           N       module name: ASCII letters, digits, "_", "-", "." (not first)
//   8 + N       4       length L of the payload, at most kMaxPayloadBytes
//   12 + N      4       CRC-32 (the one of zlib and gzip) of the payload
//   16 + N      L       payload
//
// Nothing may follow the payload. Anything else is refused with an error that says what is wrong.
// The checksum finds damage (a cut or corrupted download), not forgery: who can replace the file
// can write a matching checksum. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "update/ByteArray.h"

namespace Vela {

struct CodePatch {
    std::string module;
    std::uint16_t version = 0;
    ByteArray payload;
};

class PatchRuntime {
public:
    static constexpr std::string_view kMagic = "VPCH";
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderBytes = 16;  // without the module name
    static constexpr std::uint32_t kMaxPayloadBytes = 64u << 20;

    using InfoLog = std::function<void(std::string_view message)>;

    // Where the runtime's informational lines go (a loaded or replaced patch); nowhere by default.
    void SetInfoLog(InfoLog log) { m_infoLog = std::move(log); }

    // Checks `bytes` and keeps the patch, replacing an earlier one of the same module. With
    // `expectedModule` set, a patch that names another module is refused.
    Engine::Status Load(ByteView bytes, std::string_view expectedModule = {});

    // The loaded patch of `module`, or null.
    const CodePatch* Find(std::string_view module) const;
    std::size_t Count() const { return m_patches.size(); }
    void Clear() { m_patches.clear(); }

    // The patch inside a patch file, or why it is refused.
    static Engine::Result<CodePatch> Parse(ByteView bytes);
    // A patch file for `module` holding `payload` (tools and tests).
    static ByteArray Write(std::string_view module, ByteView payload);

private:
    void Info(std::string_view message) const {
        if (m_infoLog) m_infoLog(message);
    }

    std::map<std::string, CodePatch, std::less<>> m_patches;
    InfoLog m_infoLog;
};

// The check's hot-patch start: routes the runtime's informational log to the engine log, then
// loads, main code module first and first-pass module second (settings "MainCodeModule" and
// "FirstPassCodeModule"), the patch at sandboxRoot/config/<module>.patch.bytes. A missing file is
// skipped silently; one that cannot be read or is refused is logged as an error and skipped.
// Returns the number of patches loaded.
int LoadPatchesFromSandbox(PatchRuntime& runtime, const std::filesystem::path& sandboxRoot);

}  // namespace Vela
