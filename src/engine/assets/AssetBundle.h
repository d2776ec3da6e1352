#pragma once
// A loaded asset bundle (BundleFile.h holds the container format). Loading reads the header and
// the table; an asset is read and decoded when asked for, and every object taken from the bundle
// is remembered, so `Unload(true)` destroys them with it while `Unload(false)` leaves them alive.
// An asset asked for again while its object lives is that object, not a new copy.
//
// While a bundle is loaded it is also an asset source of the engine: a template or scene of the
// bundle that names a sprite or material by its path finds it in this bundle or in another loaded
// one, and the scenes of a scene bundle load by name through the scene manager.
//
// An asset is found by name as the bundle's table holds it ("Assets/UI/Main.template.json"), or,
// ignoring case, by its file name ("main.template.json") or its file name cut at the first "."
// ("Main"); with a type, only entries that can make that type are considered.
//
// Bundle files may be scrambled (a 4-byte mark, then the bytes combined with a repeating key; see
// docs/bundle-format.md). They are read through the process-wide key `SetScrambleKey`.
//
// Main thread only; the asynchronous forms read and decode on the engine's workers.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/core/AssetOperations.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"

namespace Vela::Engine {

class AssetBundle;
class BundleSource;

// A bundle opened in the background.
class BundleLoad final : public AssetOperation {
public:
    Ref<AssetBundle> Bundle() const { return m_bundle; }
    void Finish(Ref<AssetBundle> bundle) {
        m_bundle = bundle;
        Complete();
    }

private:
    Ref<AssetBundle> m_bundle;
};

// An asset of a bundle read and decoded in the background.
class AssetLoad final : public AssetOperation {
public:
    Ref<Asset> Result() const { return m_asset; }
    void Finish(Ref<Asset> asset) {
        m_asset = asset;
        Complete();
    }

private:
    Ref<Asset> m_asset;
};

class AssetBundle : public Asset {
public:
    static constexpr std::string_view kTypeName = "AssetBundle";

    static Result<Ref<AssetBundle>> LoadFromFile(const std::filesystem::path& path);
    static Result<Ref<AssetBundle>> LoadFromMemory(std::string bytes, std::string label = "bundle in memory");
    // Opens the file on a worker; the operation holds the bundle (or the error) when done.
    static std::shared_ptr<BundleLoad> LoadFromFileAsync(std::filesystem::path path);

    // The key scrambled bundle files were made with; empty: scrambled files are refused.
    static void SetScrambleKey(std::string key);

    bool Contains(std::string_view name) const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool IsSceneBundle() const;
    const std::string& Label() const;

    // The asset as an object of `type` (null: the entry's own type); null with the reason in the
    // result when there is none or it is damaged.
    Result<Ref<Asset>> TryLoadAsset(std::string_view name, const TypeInfo* type = nullptr);
    // The same, logging a failure.
    Ref<Asset> LoadAsset(std::string_view name, const TypeInfo* type = nullptr);
    std::shared_ptr<AssetLoad> LoadAssetAsync(std::string name, const TypeInfo* type = nullptr);

    // Ends the bundle: it stops being an asset source and its handles turn null. With
    // `unloadAllLoadedObjects`, every object taken from it is destroyed too.
    void Unload(bool unloadAllLoadedObjects);
    // Objects taken from the bundle that are still alive.
    std::vector<Ref<Asset>> LoadedObjects() const;

    AssetBundle(std::shared_ptr<BundleSource> source, std::string name);
    ~AssetBundle() override;

protected:
    void OnRelease() override;

private:
    friend class AssetLoadRunner;
    // Makes the bundle object of an opened file and makes it an asset source.
    static Ref<AssetBundle> Adopt(std::shared_ptr<BundleSource> source);
    const BundleEntry* FindEntry(std::string_view name, const TypeInfo* type, const TypeInfo** made) const;
    // What was made of an entry as a type: the object asked for by an entry name and a type.
    using MadeKey = std::pair<std::string, const TypeInfo*>;
    // The living object made of `key`, or null.
    Ref<Asset> Made(const MadeKey& key) const;
    // Remembers what was made from the bundle and returns the asset asked for. When the same
    // entry was made meanwhile (two background reads), the earlier object stays and the new ones go.
    Ref<Asset> Keep(MadeAsset made, const MadeKey& key);

    std::shared_ptr<BundleSource> m_source;
    std::vector<Ref<Asset>> m_taken;
    std::map<MadeKey, Ref<Asset>> m_made;
    std::size_t m_takenAtSweep = 8;
};

}  // namespace Vela::Engine
