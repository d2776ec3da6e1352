/*
 * Packs a source folder into a release: it builds everything in a staging folder inside OUT and
 * then swaps the finished folders into place. PackRelease checks the options, lists the source and
 * plans it before OUT is created, then takes the lock, clears what killed packs left and runs
 * Packer. Packer writes the bundles first, since they fill the dependency graph that the manifest
 * and the base subset come from, and hashes the written files before it makes the lists. Failures
 * come back as Status or Result, and the staging folder goes unless it is kept for a later pack.
 */
#include "app/pack/ReleasePacker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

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
#include "app/pack/TemplateCheck.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/LogText.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/FileIO.h"
#include "update/BundleEncryption.h"

namespace Vela::App::Pack {
namespace {

namespace fs = std::filesystem;
using Engine::Failure;
using Engine::Status;

// A bundle is assembled in memory; no single asset may be larger than this.
constexpr std::size_t kMaxAssetBytes = std::size_t{1} << 30;
// The lists hold sizes as signed 32-bit numbers: a release file must stay below 2 GiB, or the
// client would count it as 0.
constexpr std::uint64_t kMaxReleaseFileBytes = (std::uint64_t{1} << 31) - 1;

// A size of 2147483647 passes and 2147483648 is refused.
Status CheckReleaseSize(std::string_view what, std::uint64_t size) {
    if (size <= kMaxReleaseFileBytes) return {};
    return Failure{std::string(what) + " is " + std::to_string(size) +
                   " bytes: a release file must be below 2 GiB (2147483648 bytes), since the lists hold "
                   "sizes as signed 32-bit numbers"};
}

Status WriteBytes(const fs::path& path, std::string_view bytes) {
    if (Status folders = Engine::CreateFolders(path.parent_path()); !folders) return folders;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a failure to write the last buffered bytes shows in the test
    // below; a failed open shows there too.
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
    // XOR with the key repeated: byte 0 and byte kKeyLength meet the same key character. The key
    // must hold at least kKeyLength characters, which CheckOptions sees to. Only the payload is
    // changed; the header goes in front in plain form, so key positions count from the byte after
    // it.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % BundleEncryption::kKeyLength]);
    const auto& header = BundleEncryption::kHeader;
    return std::string(header.begin(), header.end()) + bytes;
}

// Staging names its folder with this prefix and CleanUpKilledPacks deletes by it, so both must use
// the same one, and nothing else in OUT may begin with it.
constexpr std::string_view kStagingPrefix = ".tmp-pack-";
constexpr std::string_view kSwapJournal = "swap-journal";

// Only one pack writes into an OUT at a time, so a staging folder found there while holding the
// lock is one that a killed pack left. The lock is held on the folder itself (no lock file to
// leave behind) and goes with the process, however it ends.
class OutLock {
public:
    static Engine::Result<std::unique_ptr<OutLock>> Take(const fs::path& out) {
        // The folder must exist by now. O_CLOEXEC keeps a program started from this process from
        // inheriting the descriptor and with it the lock.
        const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Failure{"cannot open " + Engine::PathForLog(out) + ": " + std::strerror(errno)};
        // LOCK_NB makes a second pack fail at once with EWOULDBLOCK instead of waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Failure{"another vela pack is writing into " + Engine::PathForLog(out) + "; try again once it ended"};
            return Failure{"cannot lock " + Engine::PathForLog(out) + ": " + std::strerror(error)};
        }
        return std::unique_ptr<OutLock>(new OutLock(fd));
    }
    ~OutLock() { ::close(m_fd); }
    OutLock(const OutLock&) = delete;
    OutLock& operator=(const OutLock&) = delete;

private:
    explicit OutLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace

// Call it with the lock on OUT held: otherwise the staging folder of a pack still at work would be
// deleted too. It stops at the first folder that fails and leaves the ones after it for the next
// try.
Status CleanUpKilledPacks(const fs::path& out) {
    std::error_code error;
    std::vector<fs::path> left;
    // The names are collected before any is removed, so the folder does not change while it is
    // being listed. An error ends the loop and is reported after it.
    for (fs::directory_iterator it(out, error); !error && it != fs::directory_iterator(); it.increment(error))
        if (it->path().filename().native().starts_with(kStagingPrefix)) left.push_back(it->path());
    if (error) return Failure{"cannot read the output folder " + Engine::PathForLog(out) + ": " + error.message()};
    for (const fs::path& staging : left) {
        const fs::path journal = staging / kSwapJournal;
        // A journal means that a swap was under way, so it is finished before the folder goes;
        // removing the folder first could take release folders not yet moved with it.
        // symlink_status looks at the name itself and does not follow a link.
        if (fs::exists(fs::symlink_status(journal, error)))
            if (Status finished = FinishSwap(journal, out); !finished)
                return Failure{"a killed pack left " + Engine::PathForLog(staging) +
                               " with a swap that cannot be finished: " + finished.Error()};
        fs::remove_all(staging, error);
        if (error) return Failure{"cannot remove " + Engine::PathForLog(staging) + ": " + error.message()};
    }
    return {};
}

namespace {

// The staging folder inside OUT: removed with everything in it unless the release was moved out,
// or kept whole when a swap could not be undone (the next pack finishes it from its journal).
class Staging {
public:
    explicit Staging(const fs::path& out) : m_path(out / (std::string(kStagingPrefix) + std::to_string(::getpid()))) {}
    ~Staging() {
        if (m_keep) return;
        // The error is dropped because a destructor has nobody to report it to; a folder left here
        // is removed by the next pack.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& Path() const { return m_path; }
    void Keep() { m_keep = true; }

private:
    fs::path m_path;
    bool m_keep = false;
};

// Writes one release into the staging folder: m_server is the tree to serve, m_package the package
// folder. Make a new one for each run, as Run adds to m_loadable, m_looseSources and m_warnings
// and never clears them. It keeps a reference to the options, which must outlive it.
class Packer {
public:
    Packer(const PackOptions& options, const fs::path& staging)
        : m_options(options),
          m_server(staging / "server" / options.channel / "Android" / "assetbundles"),
          m_package(staging / "package") {}

    Engine::Result<PackSummary> Run(const ReleasePlan& plan) {
        // These sets are filled before the first file is checked, because a template in the first
        // bundle may name something in the last.
        for (const PlannedFile& file : plan.loose) m_looseSources.insert(file.source.path);
        m_loadable.loose.insert(m_looseSources.begin(), m_looseSources.end());
        for (const auto& [key, bundle] : plan.bundles)
            for (const PlannedEntry& entry : bundle.entries) m_loadable.bundled.insert(entry.name);
        for (const PlannedFile& file : plan.builtin) m_loadable.builtin.insert(file.target);
        BundleGraph graph;
        for (const auto& [key, bundle] : plan.bundles)
            if (Status written = WriteBundle(key, bundle, plan, graph); !written)
                return Failure{written.Error()};
        for (const PlannedFile& file : plan.loose)
            if (Status copied = CheckAndCopy(file.source, m_server / file.target, true); !copied)
                return Failure{copied.Error()};
        // The package has a built-in resources folder even when the source has no Builtin files.
        if (Status folder = Engine::CreateFolders(m_package / "resources"); !folder)
            return Failure{folder.Error()};
        // Built-in files stay out of the release lists, so the 2 GiB rule for listed sizes is not
        // applied to them.
        for (const PlannedFile& file : plan.builtin)
            if (Status copied = CheckAndCopy(file.source, m_package / "resources" / file.target, false); !copied)
                return Failure{copied.Error()};

        // The graph is complete only now, after the last WriteBundle; a cycle between bundles ends
        // the pack here.
        auto dependencies = graph.AllDependencies();
        if (!dependencies) return Failure{dependencies.Error()};
        if (Status s = WriteBytes(m_server / kManifestFile, ManifestBundleBytes(*dependencies)); !s)
            return Failure{s.Error()};
        if (Status s = WriteBytes(m_server / kResPathFile, ResPathTxt(plan.resPaths)); !s)
            return Failure{s.Error()};

        // paths holds the names for files.txt. The three list files are not among them: they are
        // written later, and files.txt could not hold its own digest.
        std::vector<std::string> paths{std::string(kManifestFile), std::string(kResPathFile)};
        for (const auto& [key, bundle] : plan.bundles) paths.push_back(key);
        for (const PlannedFile& file : plan.loose) paths.push_back(file.target);
        // Sort before files is built: paths[i], files[i] and digests[i] must speak of the same
        // file below.
        std::sort(paths.begin(), paths.end());
        std::vector<fs::path> files;
        for (const std::string& path : paths) files.push_back(m_server / path);
        // The written files are hashed, not the sources, so a scrambled bundle is listed with the
        // digest and size of its scrambled bytes.
        auto digests = HashFiles(files, m_options.hashThreads);
        if (!digests) return Failure{digests.Error()};

        PackSummary summary;
        std::vector<ListedFile> listed;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Bundles and loose files were checked before; this catches a file that grew meanwhile.
            if (Status size = CheckReleaseSize("the file " + Engine::QuotedForLog(paths[i]), (*digests)[i].size); !size)
                return Failure{size.Error()};
            listed.push_back({paths[i], (*digests)[i]});
            summary.releaseBytes += (*digests)[i].size;
        }
        const std::vector<std::string> base = BaseSubset(plan, *dependencies, paths);
        const std::string filesTxt = FilesTxt(std::move(listed));
        const std::string baseTxt = BaseFileTxt(base);

        if (Status s = WriteLists(m_server, filesTxt, baseTxt); !s) return Failure{s.Error()};
        // With split the package carries the base subset alone, while its files.txt still lists
        // the whole release and its baseFile.txt names the files it carries. Without split the
        // files in paths are copied, whatever the base subset is.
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
    // Checks and adds each entry, notes in graph which bundles the entries name, and writes the
    // bundle to the server tree. An asset leads to an edge when one of its strings equals the
    // source path of a file in a bundle; a string that matches neither a bundled nor a loose file
    // is passed over in silence.
    Status WriteBundle(const std::string& key, const PlannedBundle& bundle, const ReleasePlan& plan,
                       BundleGraph& graph) {
        // Even a bundle that needs nothing must be in the graph, or the manifest would miss it and
        // dependencies.at(key) in BaseSubset would throw.
        graph.AddBundle(key);
        Engine::BundleWriter writer;
        writer.SetSceneBundle(bundle.scenes);
        for (const PlannedEntry& entry : bundle.entries) {
            auto bytes = Engine::ReadFile(entry.source.file, kMaxAssetBytes);
            if (!bytes) return Failure{bytes.Error()};
            std::set<std::string> strings;
            if (Status checked = CheckAsset(entry.source.path, entry.kind, *bytes, &strings); !checked)
                return checked;
            if (Status checked = CheckObjectAsset(entry.source.path, entry.kind, *bytes); !checked) return checked;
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
        // This is the size before scrambling; the header added then is counted by the check after
        // hashing.
        if (Status size = CheckReleaseSize("the bundle " + Engine::QuotedForLog(key), bytes.size()); !size)
            return size;
        if (m_options.scrambleKey) {
            auto scrambled = Scrambled(std::move(bytes), *m_options.scrambleKey, key);
            if (!scrambled) return Failure{scrambled.Error()};
            bytes = std::move(*scrambled);
        }
        return WriteBytes(m_server / key, bytes);
    }

    // Loose and built-in files are copied as they are, after the check of their kind; a loose
    // file is a release file, so its size is checked first (before reading a byte of it).
    Status CheckAndCopy(const SourceFile& source, const fs::path& target, bool releaseFile) {
        if (releaseFile) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(source.file, error);
            if (error) return Failure{"cannot read " + Engine::PathForLog(source.file) + ": " + error.message()};
            if (Status checked = CheckReleaseSize("the file " + Engine::QuotedForLog(source.path), size); !checked)
                return checked;
        }
        const Engine::BundleAssetKind kind = AssetKindOf(source.path);
        // Files of kind Text go straight to the copy without being read here, so kMaxAssetBytes
        // does not limit them.
        if (kind != Engine::BundleAssetKind::Text) {
            auto bytes = Engine::ReadFile(source.file, kMaxAssetBytes);
            if (!bytes) return Failure{bytes.Error()};
            if (Status checked = CheckAsset(source.path, kind, *bytes); !checked) return checked;
            if (Status checked = CheckObjectAsset(source.path, kind, *bytes); !checked) return checked;
        }
        return CopyFile(source.file, target);
    }

    // Templates and scenes as the client reads them; the update scene must hold the update window.
    Status CheckObjectAsset(const std::string& path, Engine::BundleAssetKind kind, std::string_view bytes) {
        if (kind != Engine::BundleAssetKind::ObjectTemplate && kind != Engine::BundleAssetKind::Scene) return {};
        // Pack:: names the free function; without it this member of the same name would be found
        // first.
        auto parsed = Pack::CheckObjectAsset(path, bytes, m_loadable);
        if (!parsed) return Failure{parsed.Error()};
        // Only the scene at this exact source path needs the window; other scenes and templates
        // pass once the call above accepts them.
        if (path == std::string(kBuiltinFolder) + std::string(kUpdateSceneFile) && !HoldsComponent(*parsed, kUpdateWindowType))
            return Failure{"the update scene " + Engine::QuotedForLog(path) + " holds no update window (no " +
                           std::string(kUpdateWindowType) +
                           " component): the client would show nothing and start no resource check"};
        return {};
    }

    // The base subset: the files marked base, the bundles those need, the manifest, resPath.txt and
    // the script bundle; every file when nothing is marked.
    std::vector<std::string> BaseSubset(const ReleasePlan& plan,
                                        const std::map<std::string, std::vector<std::string>>& dependencies,
                                        const std::vector<std::string>& all) const {
        if (!plan.anyBase) return all;
        std::set<std::string> base{std::string(kManifestFile), std::string(kResPathFile)};
        // Added only when the plan has it: with split, a name without a file would fail the copy
        // into the package.
        if (plan.bundles.contains(std::string(kScriptBundle))) base.insert(std::string(kScriptBundle));
        for (const auto& [key, bundle] : plan.bundles) {
            if (!bundle.base) continue;
            base.insert(key);
            // The list already holds indirect needs, so one pass is enough: if a needs b and b
            // needs c, the list for a is c, b.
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
        // Writing this last is what makes it a sign of completeness; the version goes in without a
        // line feed.
        return WriteBytes(folder / "ver.txt", m_options.version);
    }

    const PackOptions& m_options;
    fs::path m_server;
    fs::path m_package;
    std::set<std::string> m_looseSources;
    LoadablePaths m_loadable;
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
    // weakly_canonical resolves links and ".." and also accepts a path whose last parts do not
    // exist yet, as OUT may not.
    const fs::path source = fs::weakly_canonical(options.source, error);
    const fs::path out = fs::weakly_canonical(options.out, error);
    // Whole path parts are compared, not characters: with source /a/src the output /a/src/out is
    // refused, since the source is used up first, and so is /a/src itself, but /a/src2 passes.
    auto [sourceEnd, outAt] = std::mismatch(source.begin(), source.end(), out.begin(), out.end());
    if (sourceEnd == source.end())
        return Failure{"the output " + Engine::PathForLog(options.out) + " lies inside the source folder " +
                       Engine::PathForLog(options.source) + "; it would be packed into the next release"};
    return Engine::CreateFolders(options.out);
}

}  // namespace

// What the client needs of every release before it can show anything: the update scene, which it
// loads from the built-in resources before any bundle.
Status CheckClientNeeds(const ReleasePlan& plan) {
    const bool hasUpdateScene = std::any_of(plan.builtin.begin(), plan.builtin.end(),
                                            [](const PlannedFile& file) { return file.target == kUpdateSceneFile; });
    if (!hasUpdateScene)
        return Failure{"the source has no update scene " + std::string(kBuiltinFolder) + std::string(kUpdateSceneFile) +
                       ": the client loads the scene \"ResUpdate\" first and without it shows a black screen "
                       "(see docs/packing.md for what a source must hold)"};
    return {};
}

Engine::Result<PackSummary> PackRelease(const PackOptions& options) {
    // A registry not ready is a mistake in the calling program and throws; bad input comes back as
    // a Failure.
    if (!Engine::TypeRegistry::Instance().Frozen())
        throw std::logic_error("PackRelease needs the client's type registry, frozen, to read templates and scenes");
    if (Status checked = CheckOptions(options); !checked) return Failure{checked.Error()};
    auto files = ListSourceFiles(options.source);
    if (!files) return Failure{files.Error()};
    auto rules = BuildRules::Load(options.source);
    if (!rules) return Failure{rules.Error()};
    auto plan = PlanRelease(*files, *rules);
    if (!plan) return Failure{plan.Error()};
    if (Status needs = CheckClientNeeds(*plan); !needs) return Failure{needs.Error()};
    // The steps from here on change OUT. PrepareOut creates the folder that the lock opens, and
    // the cleaning needs the lock.
    if (Status out = PrepareOut(options); !out) return Failure{out.Error()};
    // lock is declared before staging, so it is destroyed after it: the staging folder is removed
    // while no other pack can start in OUT.
    auto lock = OutLock::Take(options.out);
    if (!lock) return Failure{lock.Error()};
    if (Status cleaned = CleanUpKilledPacks(options.out); !cleaned) return Failure{cleaned.Error()};

    Staging staging(options.out);
    auto summary = Packer(options, staging.Path()).Run(*plan);
    // Packer has written only into staging, so the release in OUT stands as it was; the half-built
    // tree goes with staging.
    if (!summary) return summary;
    const fs::path server = options.out / "server" / options.channel;
    const SwapJournal journal{staging.Path() / kSwapJournal, options.afterSwapRename};
    // Each row gives the staged folder, its place in OUT and a place in staging for the old one.
    // Only this channel's folder under server is replaced, so other channels stay. What ends up in
    // the old- folders is removed with staging.
    if (Status swapped = SwapIntoPlace(
            {{staging.Path() / "server" / options.channel, server, staging.Path() / "old-server"},
             {staging.Path() / "package", options.out / "package", staging.Path() / "old-package"}},
            journal);
        !swapped) {
        // A journal still there means the swap is neither done nor undone; without Keep the
        // destructor would delete the journal and the folders it needs.
        if (fs::exists(journal.file)) staging.Keep();
        return Failure{swapped.Error()};
    }
    summary->serverFolder = server / "Android" / "assetbundles";
    summary->packageFolder = options.out / "package";
    return summary;
}

}  // namespace Vela::App::Pack
