#pragma once
// The asset bundle container: a header, an entry table (name, kind, offset, size) and the payloads,
// byte by byte as docs/bundle-format.md shows. Opening reads the header and the table only; a
// payload is read when asked for, so a large bundle is never held in memory whole. Bundles are
// outside input (downloaded, or left half-written by a crash): every count, length and range is
// checked against the data before anything is allocated or read, and a bad bundle is an error
// naming what is wrong, never a crash.
//
// Readers are not tied to a thread: a worker may open and read a bundle while the main thread
// reads another. One reader is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::Engine {

// What an entry holds. The numbers are stored in files: never change or reuse one.
enum class BundleAssetKind : std::uint8_t {
    Text = 1,
    Texture = 2,
    Sprite = 3,
    AudioClip = 4,
    Material = 5,
    ShaderReference = 6,
    Mesh = 7,
    Font = 8,
    ObjectTemplate = 9,
    Scene = 10,
    Manifest = 11,
};
std::string_view BundleAssetKindName(BundleAssetKind kind);

struct BundleEntry {
    std::string name;  // the asset's path in the bundle, "/"-separated, unique
    BundleAssetKind kind = BundleAssetKind::Text;
    std::uint64_t offset = 0;  // from the start of the bundle
    std::uint64_t size = 0;
};

struct BundleFormat {
    static constexpr std::string_view kMagic = "VBDL";
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderBytes = 16;
    static constexpr std::uint32_t kMaxEntries = 1u << 20;
    static constexpr std::size_t kMaxNameBytes = 1024;
    // A scrambled bundle file starts with these bytes (docs/bundle-format.md).
    static constexpr std::string_view kScrambleMark{"\x4A\xDF\x92\xEB", 4};
    // Flags.
    static constexpr std::uint16_t kSceneBundle = 1;  // its scenes are the entries of kind Scene
};

class BundleFile {
public:
    // Reads a bundle's header and table from a file, or from bytes in memory (kept by the reader).
    // A scrambled bundle is read through `scrambleKey`; without one it is refused.
    static Result<BundleFile> Open(const std::filesystem::path& path, std::string_view scrambleKey = {});
    static Result<BundleFile> FromMemory(std::string bytes, std::string label = "bundle in memory",
                                         std::string_view scrambleKey = {});

    BundleFile(BundleFile&&) noexcept;
    BundleFile& operator=(BundleFile&&) noexcept;
    ~BundleFile();

    const std::vector<BundleEntry>& Entries() const { return m_entries; }
    const BundleEntry* Find(std::string_view name) const;
    bool IsSceneBundle() const { return (m_flags & BundleFormat::kSceneBundle) != 0; }
    // The names of the scene entries, in table order.
    std::vector<std::string> ScenePaths() const;
    // Where it came from (a path or the memory label), for messages.
    const std::string& Label() const { return m_label; }

    // The payload of `name`; an unknown name or a failed read is an error naming both.
    Result<std::string> Read(std::string_view name) const;
    Result<std::string> Read(const BundleEntry& entry) const;

private:
    struct Source;
    BundleFile() = default;
    static Result<BundleFile> Parse(std::unique_ptr<Source> source, std::string label);

    std::unique_ptr<Source> m_source;
    std::string m_label;
    std::uint16_t m_flags = 0;
    std::vector<BundleEntry> m_entries;
};

// Builds a bundle. The same entries in the same order give the same bytes.
class BundleWriter {
public:
    // False (and nothing added) for an empty, over-long or duplicate name, or a name that would
    // leave its folder.
    bool Add(std::string name, BundleAssetKind kind, std::string payload);
    void SetSceneBundle(bool scenes) { m_flags = scenes ? BundleFormat::kSceneBundle : 0; }

    std::string Bytes() const;
    Status WriteTo(const std::filesystem::path& path) const;

private:
    struct Pending {
        std::string name;
        BundleAssetKind kind;
        std::string payload;
    };
    std::vector<Pending> m_entries;
    std::uint16_t m_flags = 0;
};

}  // namespace Vela::Engine
