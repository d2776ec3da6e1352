/*
 * Serves a bundle's entries as an asset source. Paths go through Resolve to an entry, and its
 * payload is then read under the lock; lookups need no lock because the entry list and scene map
 * stay unchanged after construction.
 */
#include "engine/assets/BundleSource.h"

#include "engine/assets/AssetDecoder.h"
#include "engine/core/LogText.h"

namespace Vela::Engine {

BundleSource::BundleSource(BundleFile file) : m_file(std::move(file)) {
    // The map points into m_file's own entry list. If two scenes give the same key, emplace keeps
    // the first.
    for (const BundleEntry& entry : m_file.Entries())
        if (entry.kind == BundleAssetKind::Scene)
            m_scenes.emplace("scenes/" + AssetNameOf(entry.name) + ".scene.json", &entry);
}

std::string BundleSource::Describe() const {
    return "bundle " + m_file.Label();
}

const BundleEntry* BundleSource::Resolve(std::string_view path) const {
    // An entry's own name wins over a scene alias.
    if (const BundleEntry* entry = m_file.Find(path)) return entry;
    auto scene = m_scenes.find(path);
    return scene == m_scenes.end() ? nullptr : scene->second;
}

bool BundleSource::Exists(std::string_view path) const {
    return Resolve(path) != nullptr;
}

Result<std::string> BundleSource::Read(std::string_view path) const {
    const BundleEntry* entry = Resolve(path);
    if (!entry) return Failure{Describe() + " has no " + QuotedForLog(path)};
    return ReadEntry(*entry);
}

Result<std::string> BundleSource::ReadEntry(const BundleEntry& entry) const {
    std::lock_guard lock(m_readLock);
    return m_file.Read(entry);
}

}  // namespace Vela::Engine
