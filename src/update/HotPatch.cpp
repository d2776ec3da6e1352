/*
 * Turns the bytes of a patch file into a CodePatch and back, and fills a PatchRuntime from two
 * files under the sandbox. LoadPatchesFromSandbox reads a file and hands its bytes to Load, which
 * has Parse check them and then stores the result in the map that Find searches. Parse works front
 * to back, and each check makes the reads after it valid, so their order matters. Write produces
 * the same layout through the little-endian helpers.
 */
#include "update/HotPatch.h"

#include <zlib.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "registry/AppConst.h"
#include "registry/AppSettings.h"

namespace Vela {
namespace {

// The caller must have checked that `at + width` lies inside `bytes`, and `width` may be at most
// 4, the size of the result. The lowest byte comes first: bytes 34 12 (hex) read with width 2 give
// 0x1234.
std::uint32_t ReadLittle(ByteView bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

void WriteLittle(ByteArray& out, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Crc32(ByteView bytes) {
    // With a null buffer zlib returns the starting value of the checksum, so an empty payload ends
    // up with 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib counts in 32 bits; payloads are far below that.
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

Engine::Result<CodePatch> PatchRuntime::Parse(ByteView bytes) {
    auto refuse = [](const std::string& why) { return Engine::Failure{"not a patch file: " + why}; };
    if (bytes.size() < kHeaderBytes || AsText(bytes.first(4)) != kMagic)
        return refuse("it does not start with \"VPCH\"");
    // Checked before the lengths are read, so a file of another format is reported by its version
    // and not by fields misread with this layout.
    const auto version = static_cast<std::uint16_t>(ReadLittle(bytes, 4, 2));
    if (version != kVersion)
        return refuse("format version " + std::to_string(version) + ", this client reads " +
                      std::to_string(kVersion));
    const std::size_t nameLength = ReadLittle(bytes, 6, 2);
    // kHeaderBytes already counts the length and checksum that stand after the name, so this one
    // test covers the reads at 8 + N and 12 + N too.
    if (bytes.size() < kHeaderBytes + nameLength) return refuse("it ends inside its header");
    const std::string module(AsText(bytes.subspan(8, nameLength)));
    if (!AppSettings::IsCodeModuleName(module))
        return refuse("the module name " + Engine::QuotedForLog(module) +
                      " is not 1 to 64 letters, digits, \"_\", \"-\" or \".\"");
    const std::uint32_t payloadLength = ReadLittle(bytes, 8 + nameLength, 4);
    if (payloadLength > kMaxPayloadBytes)
        return refuse("its payload of " + std::to_string(payloadLength) + " bytes is larger than the " +
                      std::to_string(kMaxPayloadBytes) + " allowed");
    // With a 4-byte name and a 10-byte payload this is 16 + 4 + 10 = 30; a file of 29 bytes is cut
    // short, one of 31 has bytes following.
    const std::size_t expected = kHeaderBytes + nameLength + payloadLength;
    if (bytes.size() != expected)
        return refuse("it is " + std::to_string(bytes.size()) + " bytes, its header gives " +
                      std::to_string(expected) +
                      (bytes.size() < expected ? " (cut short)" : " (bytes follow the payload)"));
    const ByteView payload = bytes.subspan(kHeaderBytes + nameLength);
    // The checksum covers the payload alone; the header fields are guarded by the checks above.
    if (Crc32(payload) != ReadLittle(bytes, 12 + nameLength, 4))
        return refuse("the payload does not match its checksum (damaged)");
    return CodePatch{module, version, ByteArray(payload.begin(), payload.end())};
}

// Checks neither argument: Parse takes the result back only if the name passes its rules and the
// payload is within kMaxPayloadBytes.
ByteArray PatchRuntime::Write(std::string_view module, ByteView payload) {
    ByteArray out(kMagic.begin(), kMagic.end());
    WriteLittle(out, kVersion, 2);
    WriteLittle(out, static_cast<std::uint32_t>(module.size()), 2);
    out.insert(out.end(), module.begin(), module.end());
    WriteLittle(out, static_cast<std::uint32_t>(payload.size()), 4);
    WriteLittle(out, Crc32(payload), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A refused patch changes nothing: both checks come before the map is touched, so an earlier patch
// of the module stays loaded.
Engine::Status PatchRuntime::Load(ByteView bytes, std::string_view expectedModule) {
    Engine::Result<CodePatch> patch = Parse(bytes);
    if (!patch) return Engine::Failure{patch.Error()};
    if (!expectedModule.empty() && patch->module != expectedModule)
        return Engine::Failure{"the patch is for module " + Engine::QuotedForLog(patch->module) + ", not " +
                               Engine::QuotedForLog(expectedModule)};
    // Name and size are copied out first because the move below empties the patch that the log
    // line would otherwise read.
    const std::string module = patch->module;
    const std::size_t size = patch->payload.size();
    // emplace does not overwrite an existing key, so the old entry has to go first. This ends the
    // life of the CodePatch that an earlier Find pointed to.
    const bool replaced = m_patches.erase(module) > 0;
    m_patches.emplace(module, std::move(*patch));
    Info("patch " + std::string(replaced ? "replaced" : "loaded") + ": module " + module + ", " +
         std::to_string(size) + " bytes");
    return {};
}

const CodePatch* PatchRuntime::Find(std::string_view module) const {
    auto it = m_patches.find(module);
    return it == m_patches.end() ? nullptr : &it->second;
}

int LoadPatchesFromSandbox(PatchRuntime& runtime, const std::filesystem::path& sandboxRoot) {
    runtime.SetInfoLog([](std::string_view message) { Engine::Log::Info(message); });
    int loaded = 0;
    for (const std::string& module : {AppConst::MainCodeModule(), AppConst::FirstPassCodeModule()}) {
        const std::filesystem::path path = sandboxRoot / "config" / (module + ".patch.bytes");
        // The size of the largest file Parse would accept for this module name.
        const std::size_t maxFileBytes =
            PatchRuntime::kHeaderBytes + module.size() + PatchRuntime::kMaxPayloadBytes;
        Engine::Result<std::optional<std::string>> read = Engine::ReadFileIfPresent(path, maxFileBytes);
        if (!read) {
            Engine::Log::Error("hot patch of " + module + " not loaded: " + read.Error());
            continue;
        }
        // Two layers: a failed Result is a read error, handled above, while an empty optional
        // means there is no such file.
        if (!*read) continue;
        // Passing the module ties the file's name to the name inside it, so a patch copied under
        // another module's file name is refused.
        if (Engine::Status status = runtime.Load(AsBytes(**read), module); !status) {
            Engine::Log::Error("hot patch " + Engine::PathForLog(path) + " refused: " + status.Error());
            continue;
        }
        ++loaded;
    }
    return loaded;
}

}  // namespace Vela
