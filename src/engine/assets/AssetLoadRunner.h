#pragma once
// The background halves of asynchronous bundle work: opening a bundle file, and reading and
// decoding one of its assets, on the engine's workers. The main thread finishes each job in the
// asset phase of the first frame after it is done (makes the objects, completes the operation).
// Jobs finish in any order: a small asset is not held up behind a big one.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetDecoder.h"

namespace Vela::Engine {

class Engine;

class AssetLoadRunner {
public:
    explicit AssetLoadRunner(Engine& engine) : m_engine(engine) {}
    ~AssetLoadRunner();
    AssetLoadRunner(const AssetLoadRunner&) = delete;
    AssetLoadRunner& operator=(const AssetLoadRunner&) = delete;

    std::shared_ptr<BundleLoad> OpenBundle(std::filesystem::path path, std::string scrambleKey);
    std::shared_ptr<AssetLoad> LoadAsset(AssetBundle& bundle, const BundleEntry& entry, const TypeInfo& made);
    std::size_t Pending() const { return m_jobs.size(); }

    // The asset phase of a frame.
    void Update();

private:
    // Written by the worker before `done`; read by the main thread after it saw `done`.
    struct Job {
        std::atomic<bool> done{false};
        std::atomic<bool> cancelled{false};
        std::shared_ptr<BundleLoad> bundleLoad;
        std::shared_ptr<AssetLoad> assetLoad;
        Result<BundleFile> opened{Failure{"not opened yet"}};
        Result<DecodedAsset> decoded{Failure{"not read yet"}};
        ObjectId bundle;
        std::string label;
        std::string entryName;
        const TypeInfo* made = nullptr;
    };
    void Finish(Job& job);

    Engine& m_engine;
    std::vector<std::shared_ptr<Job>> m_jobs;
};

}  // namespace Vela::Engine
