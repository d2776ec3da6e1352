#pragma once
// A loaded bundle as an asset source: its entries by their names, and the scenes of a scene
// bundle also as "scenes/<name>.scene.json", where the scene manager looks for scenes. Reads are
// serialised (a bundle reader serves one thread at a time), so workers and the main thread may
// share it.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/assets/AssetSource.h"
#include "engine/assets/BundleFile.h"

namespace Vela::Engine {

class BundleSource final : public AssetSource {
public:
    explicit BundleSource(BundleFile file);

    const BundleFile& File() const { return m_file; }
    Result<std::string> ReadEntry(const BundleEntry& entry) const;

    std::string Describe() const override;
    bool Exists(std::string_view path) const override;
    Result<std::string> Read(std::string_view path) const override;

private:
    const BundleEntry* Resolve(std::string_view path) const;

    BundleFile m_file;
    std::map<std::string, const BundleEntry*, std::less<>> m_scenes;  // "scenes/<name>.scene.json"
    mutable std::mutex m_readLock;
};

}  // namespace Vela::Engine
