// Bundle loading through the resource manager: a big bundle against a raw read of its file, the
// memory that costs, and many small bundles with shared dependencies loaded over frames with one
// load in flight against ten.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "assets/ResourceManager.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/io/FileIO.h"
#include "runner/BenchRunner.h"

namespace {

using namespace Vela;
namespace fs = std::filesystem;

constexpr std::size_t kBigBytes = std::size_t{64} << 20;

// A sandbox folder of bundles, removed again when the figure ends.
class Sandbox {
public:
    Sandbox() {
        m_root = fs::temp_directory_path() / ("vela-bench-bundles-" + std::to_string(::getpid()));
        fs::create_directories(m_root);
        Engine::Application::SetSandboxPath(m_root);
    }
    ~Sandbox() {
        Engine::Application::Reset();
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    const fs::path& Root() const { return m_root; }

    void Bundle(const std::string& key, const std::vector<std::pair<std::string, std::string>>& texts) {
        Engine::BundleWriter writer;
        for (const auto& [name, text] : texts) writer.Add(name, Engine::BundleAssetKind::Text, text);
        fs::create_directories((m_root / key).parent_path());
        if (!writer.WriteTo(m_root / key)) std::abort();
    }
    void Manifest(const nlohmann::json& graph) {
        Engine::BundleWriter writer;
        writer.Add("AssetBundleManifest", Engine::BundleAssetKind::Manifest,
                   nlohmann::json{{"format", 1}, {"bundles", graph}}.dump());
        if (!writer.WriteTo(m_root / "assetbundles")) std::abort();
    }
    void ResPath(const std::string& text) {
        if (!Engine::WriteFileAtomic(m_root / "resPath.txt", text)) std::abort();
    }

private:
    fs::path m_root;
};

// The client's managers on an engine; bundle mode switched on over the sandbox.
struct Client {
    Client() {
        auto host = Engine::SceneObject::Create("Managers");
        manager = host->AddComponent<Qorvn::ResourceManager>().Get();
        manager->logAssets = false;
        manager->Initialize();
    }
    Engine::Engine engine;
    Qorvn::ResourceManager* manager = nullptr;
};

// Peak resident memory added while `body` runs, in bytes (the kernel's high-water mark, reset first).
template <class Body>
double PeakAddedBytes(Body&& body) {
    auto status = [](const char* field) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) * 1024.0;
        return 0.0;
    };
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const double before = status("VmRSS:");
    body();
    return status("VmHWM:") - before;
}

}  // namespace

// LoadAB + LoadAsset of a bundle holding one 64 MiB asset (then an unload with its objects), against
// reading the same file into memory.
VELA_BENCH_FIGURE("assets.load_ab_64mib_vs_raw_read") {
    Sandbox sandbox;
    sandbox.Bundle("big/blob.corvel3d", {{"Assets/Big/Blob.bytes", std::string(kBigBytes, 'x')}});
    sandbox.Manifest({{"big/blob.corvel3d", nlohmann::json::array()}});
    sandbox.ResPath("");
    Client client;
    const fs::path file = sandbox.Root() / "big/blob.corvel3d";
    auto timing = Bench::MeasurePair(
        [&] {
            auto bundle = client.manager->LoadAB("big/blob.corvel3d", true);
            auto asset = bundle->LoadAsset("Blob");
            benchmark::DoNotOptimize(asset);
            client.manager->UnLoadAB("big/blob.corvel3d", true, false, false);
        },
        [&] {
            // The plainest read: its size, one buffer, one fread.
            std::string bytes(fs::file_size(file), '\0');
            std::FILE* in = std::fopen(file.c_str(), "rb");
            if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
            std::fclose(in);
            benchmark::DoNotOptimize(bytes);
        },
        {.samples = 9, .sampleSeconds = 0.05, .warmupSeconds = 0.1});
    return {
        .vela = timing.vela * 1e-6, .reference = timing.reference * 1e-6, .unit = "ms/load", .target = 1.3};
}

// The memory that load adds at its peak, against the size of the bundle.
VELA_BENCH_FIGURE("assets.load_ab_64mib_peak_memory") {
    Sandbox sandbox;
    sandbox.Bundle("big/blob.corvel3d", {{"Assets/Big/Blob.bytes", std::string(kBigBytes, 'x')}});
    sandbox.Manifest({{"big/blob.corvel3d", nlohmann::json::array()}});
    sandbox.ResPath("");
    Client client;
    const double bundleBytes = double(fs::file_size(sandbox.Root() / "big/blob.corvel3d"));
    const double peak = PeakAddedBytes([&] {
        auto bundle = client.manager->LoadAB("big/blob.corvel3d", true);
        auto asset = bundle->LoadAsset("Blob");
        benchmark::DoNotOptimize(asset);
    });
    return {.vela = peak / double(1 << 20),
            .reference = bundleBytes / double(1 << 20),
            .unit = "MiB",
            .target = 1.5};
}

namespace {

// 200 bundles: 4 shared bases, 16 shared middles (each on a base) and 180 leaves (each on a
// middle and its base). One asset of every leaf is asked for in one frame; the frames until all
// 180 are delivered. Bundles are read as by default (synchronously, one frame each).
int FramesToLoad200(int multiLoad) {
    Sandbox sandbox;
    nlohmann::json graph = nlohmann::json::object();
    std::string resPath;
    for (int b = 0; b < 4; ++b) {
        sandbox.Bundle("base/b" + std::to_string(b) + ".corvel3d", {{"Assets/Base/B.txt", "base"}});
        graph["base/b" + std::to_string(b) + ".corvel3d"] = nlohmann::json::array();
    }
    for (int m = 0; m < 16; ++m) {
        sandbox.Bundle("mid/m" + std::to_string(m) + ".corvel3d", {{"Assets/Mid/M.txt", "middle"}});
        graph["mid/m" + std::to_string(m) + ".corvel3d"] = {"base/b" + std::to_string(m % 4) + ".corvel3d"};
    }
    for (int l = 0; l < 180; ++l) {
        const std::string key = "leaf/l" + std::to_string(l) + ".corvel3d";
        sandbox.Bundle(key, {{"Assets/Leaf/L" + std::to_string(l) + ".txt", std::string(4096, 'l')}});
        graph[key] = {"base/b" + std::to_string(l % 16 % 4) + ".corvel3d",
                      "mid/m" + std::to_string(l % 16) + ".corvel3d"};
        resPath += "assets/leaf/l" + std::to_string(l) + "|" + key + "|L" + std::to_string(l) + "\n";
    }
    sandbox.Manifest(graph);
    sandbox.ResPath(resPath);
    Client client;
    client.manager->multiLoad = multiLoad;
    int delivered = 0;
    for (int l = 0; l < 180; ++l)
        client.manager->LoadAsync(
            "Assets/Leaf/L" + std::to_string(l), nullptr,
            [&](Engine::Ref<Engine::Object> asset) { delivered += bool(asset); }, false);
    // Each frame lets the workers finish what they took (the assets are read there), as paced
    // frames of a running client would; frames then count the loading logic, not the machine.
    int frames = 0;
    while (delivered < 180 && frames < 100000) {
        client.engine.Workers().WaitIdle();
        client.engine.Step();
        ++frames;
    }
    return delivered == 180 ? frames : -1;
}

}  // namespace

// With ten loads in flight against one: frames until every leaf's asset arrived.
VELA_BENCH_FIGURE("assets.load_async_200_bundles_frames_multiload_10_vs_1") {
    const int ten = FramesToLoad200(10);
    const int one = FramesToLoad200(1);
    return {.vela = double(ten), .reference = double(one), .unit = "frames", .target = 0.25};
}
