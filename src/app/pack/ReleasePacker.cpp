#include "app/pack/ReleasePacker.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

#include "app/pack/AssetKinds.h"
#include "app/pack/BundleGraph.h"
#include "app/pack/FileHasher.h"
#include "app/pack/ReleaseLists.h"
#include "app/pack/ReleasePlan.h"
#include "app/pack/ReleaseSwap.h"
#include "app/pack/SourceTree.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "update/BundleEncryption.h"

namespace Vela::App::Pack {
namespace {

namespace fs = std::filesystem;
using Engine::Failure;
using Engine::Status;

// A bundle is assembled in memory; no single asset may be larger than this.
constexpr std::size_t kMaxAssetBytes = std::size_t{1} << 30;

Status WriteBytes(const fs::path& path, std::string_view bytes) {
    if (Status folders = Engine::CreateFolders(path.parent_path()); !folders) return folders;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return Failure{"cannot write " + Engine::PathForLog(path)};
    return {};
}

Status CopyFile(const fs::path& from, const fs::path& to) {
    if (Status folders = Engine::CreateFolders(to.parent_path()); !folders) return folders;
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        return Failure{"cannot copy " + Engine::PathForLog(from) + " to " + Engine::PathForLog(to) + ": " +
                       error.message()};
    return {};
}

// The scrambled form of a bundle, by the byte rule BundleEncryption undoes.
Engine::Result<std::string> Scrambled(std::string bytes, const std::string& key, const std::string& name) {
    if (bytes.size() > BundleEncryption::kMaxPayloadBytes)
        return Failure{"the bundle " + Engine::QuotedForLog(name) +
                       " is too large to scramble (the readers take at most 2147483647 bytes)"};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % BundleEncryption::kKeyLength]);
    const auto& header = BundleEncryption::kHeader;
    return std::string(header.begin(), header.end()) + bytes;
}

// The staging folder inside OUT: removed with everything in it unless the release was moved out.
class Staging {
public:
    explicit Staging(const fs::path& out) : m_path(out / (".tmp-pack-" + std::to_string(::getpid()))) {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ~Staging() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

class Packer {
public:
    Packer(const PackOptions& options, const fs::path& staging)
        : m_options(options),
          m_server(staging / "server" / options.channel / "Android" / "assetbundles"),
          m_package(staging / "package") {}

    Engine::Result<PackSummary> Run(const ReleasePlan& plan) {
        for (const PlannedFile& file : plan.loose) m_looseSources.insert(file.source.path);
        BundleGraph graph;
        for (const auto& [key, bundle] : plan.bundles)
            if (Status written = WriteBundle(key, bundle, plan, graph); !written)
                return Failure{written.Error()};
        for (const PlannedFile& file : plan.loose)
            if (Status copied = CheckAndCopy(file.source, m_server / file.target); !copied)
                return Failure{copied.Error()};
        // The package has a built-in resources folder even when the source has no Builtin files.
        if (Status folder = Engine::CreateFolders(m_package / "resources"); !folder)
            return Failure{folder.Error()};
        for (const PlannedFile& file : plan.builtin)
            if (Status copied = CheckAndCopy(file.source, m_package / "resources" / file.target); !copied)
                return Failure{copied.Error()};

        auto dependencies = graph.AllDependencies();
        if (!dependencies) return Failure{dependencies.Error()};
        if (Status s = WriteBytes(m_server / kManifestFile, ManifestBundleBytes(*dependencies)); !s)
            return Failure{s.Error()};
        if (Status s = WriteBytes(m_server / kResPathFile, ResPathTxt(plan.resPaths)); !s)
            return Failure{s.Error()};

        std::vector<std::string> paths{std::string(kManifestFile), std::string(kResPathFile)};
        for (const auto& [key, bundle] : plan.bundles) paths.push_back(key);
        for (const PlannedFile& file : plan.loose) paths.push_back(file.target);
        std::sort(paths.begin(), paths.end());
        std::vector<fs::path> files;
        for (const std::string& path : paths) files.push_back(m_server / path);
        auto digests = HashFiles(files, m_options.hashThreads);
        if (!digests) return Failure{digests.Error()};

        PackSummary summary;
        std::vector<ListedFile> listed;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            listed.push_back({paths[i], (*digests)[i]});
            summary.releaseBytes += (*digests)[i].size;
        }
        const std::vector<std::string> base = BaseSubset(plan, *dependencies, paths);
        const std::string filesTxt = FilesTxt(std::move(listed));
        const std::string baseTxt = BaseFileTxt(base);

        if (Status s = WriteLists(m_server, filesTxt, baseTxt); !s) return Failure{s.Error()};
        const std::vector<std::string>& packaged = m_options.split ? base : paths;
        for (const std::string& path : packaged)
            if (Status s = CopyFile(m_server / path, m_package / "streaming" / path); !s)
                return Failure{s.Error()};
        if (Status s = WriteLists(m_package / "streaming", filesTxt, baseTxt); !s) return Failure{s.Error()};

        summary.bundles = plan.bundles.size();
        summary.looseFiles = plan.loose.size();
        summary.builtinFiles = plan.builtin.size();
        summary.releaseFiles = paths.size();
        summary.baseFiles = base.size();
        summary.warnings = plan.warnings;
        summary.warnings.insert(summary.warnings.end(), m_warnings.begin(), m_warnings.end());
        return summary;
    }

private:
    Status WriteBundle(const std::string& key, const PlannedBundle& bundle, const ReleasePlan& plan,
                       BundleGraph& graph) {
        graph.AddBundle(key);
        Engine::BundleWriter writer;
        writer.SetSceneBundle(bundle.scenes);
        for (const PlannedEntry& entry : bundle.entries) {
            auto bytes = Engine::ReadFile(entry.source.file, kMaxAssetBytes);
            if (!bytes) return Failure{bytes.Error()};
            std::set<std::string> strings;
            if (Status checked = CheckAsset(entry.source.path, entry.kind, *bytes, &strings); !checked)
                return checked;
            for (const std::string& text : strings) {
                if (auto needed = plan.bundleOfSource.find(text); needed != plan.bundleOfSource.end())
                    graph.AddDependency(key, needed->second);
                else if (m_looseSources.count(text))
                    m_warnings.push_back(
                        "the file " + Engine::QuotedForLog(entry.source.path) + " names " +
                        Engine::QuotedForLog(text) +
                        ", a loose file that no bundle holds: the client cannot load it by that path "
                        "(loose images are loaded by key, see docs/remote-images.md)");
            }
            if (!writer.Add(entry.name, entry.kind, std::move(*bytes)))
                return Failure{"the file " + Engine::QuotedForLog(entry.source.path) +
                               " cannot be an entry of the bundle " + Engine::QuotedForLog(key) +
                               " (its name is too long, taken or leaves the bundle)"};
        }
        std::string bytes = writer.Bytes();
        if (m_options.scrambleKey) {
            auto scrambled = Scrambled(std::move(bytes), *m_options.scrambleKey, key);
            if (!scrambled) return Failure{scrambled.Error()};
            bytes = std::move(*scrambled);
        }
        return WriteBytes(m_server / key, bytes);
    }

    // Loose and built-in files are copied as they are, after the check of their kind.
    static Status CheckAndCopy(const SourceFile& source, const fs::path& target) {
        const Engine::BundleAssetKind kind = AssetKindOf(source.path);
        if (kind != Engine::BundleAssetKind::Text) {
            auto bytes = Engine::ReadFile(source.file, kMaxAssetBytes);
            if (!bytes) return Failure{bytes.Error()};
            if (Status checked = CheckAsset(source.path, kind, *bytes); !checked) return checked;
        }
        return CopyFile(source.file, target);
    }

    // The base subset: the files marked base, the bundles those need, the manifest, resPath.txt and
    // the script bundle; every file when nothing is marked.
    std::vector<std::string> BaseSubset(const ReleasePlan& plan,
                                        const std::map<std::string, std::vector<std::string>>& dependencies,
                                        const std::vector<std::string>& all) const {
        if (!plan.anyBase) return all;
        std::set<std::string> base{std::string(kManifestFile), std::string(kResPathFile)};
        if (plan.bundles.contains(std::string(kScriptBundle))) base.insert(std::string(kScriptBundle));
        for (const auto& [key, bundle] : plan.bundles) {
            if (!bundle.base) continue;
            base.insert(key);
            for (const std::string& need : dependencies.at(key)) base.insert(need);
        }
        for (const PlannedFile& file : plan.loose)
            if (file.base) base.insert(file.target);
        return {base.begin(), base.end()};
    }

    // files.txt and baseFile.txt, then ver.txt: a tree with ver.txt is complete.
    Status WriteLists(const fs::path& folder, const std::string& filesTxt, const std::string& baseTxt) const {
        if (Status s = WriteBytes(folder / "files.txt", filesTxt); !s) return s;
        if (Status s = WriteBytes(folder / "baseFile.txt", baseTxt); !s) return s;
        return WriteBytes(folder / "ver.txt", m_options.version);
    }

    const PackOptions& m_options;
    fs::path m_server;
    fs::path m_package;
    std::set<std::string> m_looseSources;
    std::vector<std::string> m_warnings;
};

Status CheckOptions(const PackOptions& options) {
    if (Status version = CheckVersionText(options.version); !version) return version;
    if (Status channel = CheckChannelCode(options.channel); !channel) return channel;
    if (options.scrambleKey && options.scrambleKey->size() != BundleEncryption::kKeyLength)
        return Failure{"the scramble key must be 15 characters"};
    return {};
}

// OUT may exist as a folder (a release in it is replaced), never as a file or inside SRC. What
// stands where a release folder goes is replaced only when it is a folder: a file there is
// somebody's, not an older release.
Status PrepareOut(const PackOptions& options) {
    std::error_code error;
    const fs::file_status status = fs::status(options.out, error);
    if (fs::exists(status) && !fs::is_directory(status))
        return Failure{"the output " + Engine::PathForLog(options.out) + " is a file, not a folder"};
    for (const fs::path& place :
         {options.out / "server", options.out / "server" / options.channel, options.out / "package"}) {
        const fs::file_status found = fs::status(place, error);
        if (fs::exists(found) && !fs::is_directory(found))
            return Failure{Engine::PathForLog(place) +
                           " is a file where a release folder belongs; it is left alone: move it away"};
    }
    const fs::path source = fs::weakly_canonical(options.source, error);
    const fs::path out = fs::weakly_canonical(options.out, error);
    auto [sourceEnd, outAt] = std::mismatch(source.begin(), source.end(), out.begin(), out.end());
    if (sourceEnd == source.end())
        return Failure{"the output " + Engine::PathForLog(options.out) + " lies inside the source folder " +
                       Engine::PathForLog(options.source) + "; it would be packed into the next release"};
    return Engine::CreateFolders(options.out);
}

}  // namespace

Engine::Result<PackSummary> PackRelease(const PackOptions& options) {
    if (Status checked = CheckOptions(options); !checked) return Failure{checked.Error()};
    auto files = ListSourceFiles(options.source);
    if (!files) return Failure{files.Error()};
    auto rules = BuildRules::Load(options.source);
    if (!rules) return Failure{rules.Error()};
    auto plan = PlanRelease(*files, *rules);
    if (!plan) return Failure{plan.Error()};
    if (Status out = PrepareOut(options); !out) return Failure{out.Error()};

    Staging staging(options.out);
    auto summary = Packer(options, staging.Path()).Run(*plan);
    if (!summary) return summary;
    const fs::path server = options.out / "server" / options.channel;
    if (Status swapped = SwapIntoPlace(
            {{staging.Path() / "server" / options.channel, server, staging.Path() / "old-server"},
             {staging.Path() / "package", options.out / "package", staging.Path() / "old-package"}});
        !swapped)
        return Failure{swapped.Error()};
    summary->serverFolder = server / "Android" / "assetbundles";
    summary->packageFolder = options.out / "package";
    return summary;
}

}  // namespace Vela::App::Pack
