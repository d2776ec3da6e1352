/*
 * Opens bundle files, finds entries in their tables and turns them into assets that are made once
 * and then shared. The load functions open a BundleFile and pass it to Adopt, which makes the
 * bundle object and registers its source with the engine's asset store; OnRelease takes that
 * registration back. A request goes through FindEntry, which settles both the entry and the type
 * to make, then through the map of made objects, and only then to reading and decoding. Keep
 * records each new object, and Unload works from that record.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <mutex>

#include "engine/assets/AssetLoadRunner.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleSource.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

std::mutex g_keyLock;
std::string g_scrambleKey;

std::string ScrambleKey() {
    // The key is returned as a copy made under the lock, so a caller can go on using it while
    // SetScrambleKey replaces the global.
    std::lock_guard lock(g_keyLock);
    return g_scrambleKey;
}

char AsciiLower(char c) {
    // Only the letters A to Z are folded; other bytes, such as those of UTF-8 letters beyond
    // ASCII, must match exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Cuts at the last '/', so "Assets/UI/Main.png" gives "Main.png". The result is a view into the
// argument and must not outlive it.
std::string_view FileNameOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

void AssetBundle::SetScrambleKey(std::string key) {
    std::lock_guard lock(g_keyLock);
    g_scrambleKey = std::move(key);
}

AssetBundle::AssetBundle(std::shared_ptr<BundleSource> source, std::string name)
    : Asset(std::move(name)), m_source(std::move(source)) {}

AssetBundle::~AssetBundle() = default;

// The source must not be null. The bundle and the asset store share ownership of it: the bundle
// takes a copy of the pointer, and the last use here moves it into the store.
Ref<AssetBundle> AssetBundle::Adopt(std::shared_ptr<BundleSource> source) {
    std::string name(FileNameOf(source->File().Label()));
    Ref<AssetBundle> bundle = MakeAsset<AssetBundle>(source, std::move(name));
    Engine::Instance().Assets().AddSource(std::move(source));
    return bundle;
}

void AssetBundle::OnRelease() {
    Engine::Instance().Assets().RemoveSource(*m_source);
}

Result<Ref<AssetBundle>> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
    auto file = BundleFile::Open(path, ScrambleKey());
    if (!file) return Failure{file.Error()};
    return Adopt(std::make_shared<BundleSource>(std::move(*file)));
}

Result<Ref<AssetBundle>> AssetBundle::LoadFromMemory(std::string bytes, std::string label) {
    auto file = BundleFile::FromMemory(std::move(bytes), std::move(label), ScrambleKey());
    if (!file) return Failure{file.Error()};
    return Adopt(std::make_shared<BundleSource>(std::move(*file)));
}

std::shared_ptr<BundleLoad> AssetBundle::LoadFromFileAsync(std::filesystem::path path) {
    // The key is fetched at the time of the call, so a later SetScrambleKey does not change a load
    // already asked for.
    return Engine::Instance().Assets().BundleLoads().OpenBundle(std::move(path), ScrambleKey());
}

const std::string& AssetBundle::Label() const {
    return m_source->File().Label();
}
bool AssetBundle::IsSceneBundle() const {
    return m_source->File().IsSceneBundle();
}
bool AssetBundle::Contains(std::string_view name) const {
    // With no type given, an entry counts when its kind has a type of its own, so scenes are not
    // found here.
    return FindEntry(name, nullptr, nullptr) != nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const BundleEntry& entry : m_source->File().Entries())
        if (entry.kind != BundleAssetKind::Scene) names.push_back(entry.name);
    return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    return m_source->File().ScenePaths();
}

const BundleEntry* AssetBundle::FindEntry(std::string_view name, const TypeInfo* type,
                                          const TypeInfo** made) const {
    // Exact name first, then the file name, then the asset name, each ignoring case.
    const auto& entries = m_source->File().Entries();
    // An entry whose kind cannot make the type is passed over and the search goes on. `made` is
    // written only for an entry that passes, which is the one returned.
    auto usable = [&](const BundleEntry& entry) {
        const TypeInfo* makes = TypeMadeFor(entry.kind, type);
        if (makes && made) *made = makes;
        return makes != nullptr;
    };
    if (const BundleEntry* exact = m_source->File().Find(name); exact && usable(*exact)) return exact;
    // Each looser rule runs over the whole table before the next is tried, so a better match wins
    // wherever it stands. For "main" and the entry "Assets/UI/Main.template.json", the full name
    // and the file name "Main.template.json" both fail, and the asset name "Main" matches. Within
    // one rule, the first entry in table order wins.
    for (const BundleEntry& entry : entries)
        if (SameIgnoringCase(entry.name, name) && usable(entry)) return &entry;
    for (const BundleEntry& entry : entries)
        if (SameIgnoringCase(FileNameOf(entry.name), name) && usable(entry)) return &entry;
    for (const BundleEntry& entry : entries)
        if (SameIgnoringCase(AssetNameOf(entry.name), name) && usable(entry)) return &entry;
    return nullptr;
}

Result<Ref<Asset>> AssetBundle::TryLoadAsset(std::string_view name, const TypeInfo* type) {
    const TypeInfo* made = nullptr;
    const BundleEntry* entry = FindEntry(name, type, &made);
    if (!entry)
        return Failure{"bundle " + Label() + " has no asset " + QuotedForLog(name) +
                       (type ? " of type " + type->name : std::string())};
    // The key holds the entry's full name, not the name asked for, so "Main" and the full path
    // lead to the same object. The type is part of it because one picture entry can live both as a
    // texture and as a sprite.
    const MadeKey key{entry->name, made};
    if (Ref<Asset> kept = Made(key)) return kept;
    auto bytes = m_source->ReadEntry(*entry);
    if (!bytes) return Failure{bytes.Error()};
    auto decoded = DecodeAsset(*entry, *made, std::move(*bytes), Label());
    if (!decoded) return Failure{decoded.Error()};
    // Keep passes on a null asset when no object could be made of the decoded data, which the next
    // line reports.
    Ref<Asset> asset = Keep(MakeDecodedAsset(std::move(*decoded)), key);
    if (!asset) return Failure{"bundle " + Label() + ": asset " + QuotedForLog(name) + " could not be made"};
    return asset;
}

Ref<Asset> AssetBundle::LoadAsset(std::string_view name, const TypeInfo* type) {
    auto asset = TryLoadAsset(name, type);
    if (asset) return *asset;
    Log::Error(asset.Error());
    return {};
}

std::shared_ptr<AssetLoad> AssetBundle::LoadAssetAsync(std::string name, const TypeInfo* type) {
    const TypeInfo* made = nullptr;
    const BundleEntry* entry = FindEntry(name, type, &made);
    if (!entry) {
        // A missing entry or an asset already made gives an operation that is finished on return,
        // so callers handle these cases just like a background load.
        auto failed = std::make_shared<AssetLoad>();
        failed->Fail("bundle " + Label() + " has no asset " + QuotedForLog(name));
        return failed;
    }
    if (Ref<Asset> kept = Made({entry->name, made})) {
        auto done = std::make_shared<AssetLoad>();
        done->Finish(kept);
        return done;
    }
    return Engine::Instance().Assets().BundleLoads().LoadAsset(*this, *entry, *made);
}

Ref<Asset> AssetBundle::Made(const MadeKey& key) const {
    auto found = m_made.find(key);
    // The handle found may itself be null when its object has been destroyed; callers test it and
    // then make the asset anew.
    return found == m_made.end() ? Ref<Asset>() : found->second;
}

Ref<Asset> AssetBundle::Keep(MadeAsset made, const MadeKey& key) {
    // Another load may have made the same key since the caller last looked. The earlier object
    // wins, so handles already given out stay the shared ones, and the new objects are destroyed.
    if (Ref<Asset> kept = Made(key)) {
        Engine& engine = Engine::Instance();
        engine.DestroyImmediate(made.asset);
        engine.DestroyImmediate(made.alongside);
        return kept;
    }
    // Handles of destroyed objects are dropped once the list has doubled since the last sweep, so
    // a bundle that hands out many assets does not look at all of them on every load.
    if (m_taken.size() >= 2 * m_takenAtSweep) {
        std::erase_if(m_taken, [](const Ref<Asset>& asset) { return asset.IsNull(); });
        std::erase_if(m_made, [](const auto& entry) { return entry.second.IsNull(); });
        m_takenAtSweep = std::max<std::size_t>(m_taken.size(), 8);
    }
    if (made.alongside) {
        m_taken.push_back(made.alongside);
        // A sprite's texture is recorded under its own type, so asking for the same entry as a
        // texture later returns the one the sprite uses. An existing record is left in place.
        m_made.try_emplace({key.first, made.alongside->TypePtr()}, made.alongside);
    }
    if (made.asset) {
        m_taken.push_back(made.asset);
        // Assignment, unlike try_emplace, replaces the null handle a destroyed object may have
        // left under this key.
        m_made[key] = made.asset;
    }
    return made.asset;
}

std::vector<Ref<Asset>> AssetBundle::LoadedObjects() const {
    std::vector<Ref<Asset>> alive;
    // Handles of destroyed objects can stay in the list until the next sweep, so they are skipped
    // here.
    for (const Ref<Asset>& asset : m_taken)
        if (asset) alive.push_back(asset);
    return alive;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    Engine& engine = Engine::Instance();
    if (unloadAllLoadedObjects) {
        // The list is moved out first, so the loop walks a local vector that nothing done during
        // the destruction can change.
        std::vector<Ref<Asset>> taken = std::move(m_taken);
        for (const Ref<Asset>& asset : taken) engine.DestroyImmediate(Ref<Object>(asset));
    }
    // This comes last because it ends the bundle itself; no member may be used after it.
    engine.DestroyImmediate(*this);
}

}  // namespace Vela::Engine
