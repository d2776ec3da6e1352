// The sample game packed as a developer packs it: both layouts, lists that match the files, the
// bundles' entries and kinds, the manifest, resPath.txt, the base subset of a split package,
// scrambling, and the same bytes from two packs.

#include <set>

#include "PackFixture.h"
#include "engine/core/ObjectTemplate.h"
#include "registry/AppConst.h"
#include "support/ReleaseFolder.h"
#include "update/BundleEncryption.h"

namespace Vela::App::Pack::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

const fs::path kSample = fs::path(VELA_SOURCE_DIR) / "sample";

class PackSampleTest : public PackTest {
protected:
    PackSampleTest() { source = kSample; }

    PackSummary PackSample(const fs::path& into, bool split = false) {
        PackOptions options = Options(into);
        options.split = split;
        auto summary = PackRelease(options);
        EXPECT_TRUE(summary) << summary.Error();
        return summary ? *summary : PackSummary{};
    }

    Engine::BundleFile Bundle(const std::string& key) const {
        auto bundle = Engine::BundleFile::Open(ServerRoot(out) / key);
        EXPECT_TRUE(bundle) << bundle.Error();
        return std::move(*bundle);
    }

    // Entry name -> kind name, in table order.
    std::vector<std::pair<std::string, std::string>> EntriesOf(const std::string& key) const {
        std::vector<std::pair<std::string, std::string>> entries;
        const Engine::BundleFile bundle = Bundle(key);
        for (const Engine::BundleEntry& entry : bundle.Entries())
            entries.emplace_back(entry.name, std::string(Engine::BundleAssetKindName(entry.kind)));
        return entries;
    }
};

TEST_F(PackSampleTest, GivesBothLayoutsWithListsThatMatchTheFiles) {
    const PackSummary summary = PackSample(out);
    EXPECT_THAT(summary.warnings, ::testing::IsEmpty());
    const auto server = TreeOf(ServerRoot(out));
    const std::set<std::string> expectedFiles = {
        "assetbundles",
        "assets/art/ui/common.corvel3d",
        "assets/art/ui/img/icon_01.png",
        "assets/art/ui/img/icon_02.png",
        "assets/art/ui/img/icon_03.png",
        "assets/res/environments/level/town.corvel3d",
        "assets/res/environments/materials.corvel3d",
        "assets/res/environments/meshes.corvel3d",
        "assets/res/environments/textures.corvel3d",
        "assets/res/sounds.corvel3d",
        "assets/resources/windows.corvel3d",
        "config/emoji.txt",
        "config/notice.txt",
        "lua.corvel3d",
        "resPath.txt",
    };
    std::set<std::string> listed;
    std::string previous;
    for (const std::string& line : Lines(server.at("files.txt"))) {
        const std::size_t bar1 = line.find('|'), bar2 = line.rfind('|');
        const std::string path = line.substr(0, bar1);
        EXPECT_LT(previous, path) << "files.txt is sorted by path";
        previous = path;
        listed.insert(path);
        ASSERT_TRUE(server.contains(path)) << line;
        EXPECT_EQ(line.substr(bar1 + 1, bar2 - bar1 - 1), Vela::Testing::Md5Hex(server.at(path))) << path;
        EXPECT_EQ(line.substr(bar2 + 1), std::to_string(server.at(path).size())) << path;
    }
    EXPECT_EQ(listed, expectedFiles);
    std::set<std::string> inFolder;
    for (const auto& [path, bytes] : server) inFolder.insert(path);
    for (const char* list : {"files.txt", "baseFile.txt", "ver.txt"}) inFolder.erase(list);
    EXPECT_EQ(inFolder, expectedFiles) << "the server folder holds the listed files and the three lists only";
    EXPECT_EQ(server.at("ver.txt"), "1.0.0.1");
    EXPECT_EQ(summary.releaseFiles, expectedFiles.size());

    // Not split: the package carries the whole release, the same bytes, and the Builtin files.
    auto streaming = TreeOf(out / "package/streaming");
    EXPECT_EQ(streaming, server);
    EXPECT_EQ(TreeOf(out / "package/resources"), TreeOf(kSample / "Builtin"));
    // Nothing of the build is left beside the release.
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(out)) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"package", "server"}));
}

TEST_F(PackSampleTest, BundlesHoldTheirFilesUnderTheirNamesAndKinds) {
    PackSample(out);
    EXPECT_THAT(EntriesOf("assets/resources/windows.corvel3d"),
                ElementsAre(Pair("Assets/Resources/Windows/BagWindow.template.json", "object template"),
                            Pair("Assets/Resources/Windows/LoginWindow.template.json", "object template"),
                            Pair("Assets/Resources/Windows/UIRoot.template.json", "object template"),
                            Pair("Assets/Resources/Windows/WidgetWindow.template.json", "object template")));
    EXPECT_THAT(EntriesOf("assets/art/ui/common.corvel3d"),
                ElementsAre(Pair("Assets/art/ui/common/button.png", "texture"),
                            Pair("Assets/art/ui/common/emoji.png", "texture"),
                            Pair("Assets/art/ui/common/panel.png", "texture")));
    EXPECT_THAT(
        EntriesOf("lua.corvel3d"),
        ElementsAre(Pair("Client.lua", "text"), Pair("Common/Config.lua", "text"), Pair("Common/Flow.lua", "text"),
                    Pair("Common/GameLog.lua", "text"), Pair("Game/Session.lua", "text"), Pair("Main.lua", "text"),
                    Pair("Net/ProtoSchema.lua", "text"), Pair("Net/Protocol.lua", "text"),
                    Pair("Windows/LoginWindow.lua", "text")));
    EXPECT_THAT(EntriesOf("assets/res/sounds.corvel3d"), ElementsAre(Pair("Assets/Res/Sounds/click.wav", "audio clip")));
    EXPECT_THAT(EntriesOf("assets/res/environments/materials.corvel3d"),
                ElementsAre(Pair("Assets/Res/Environments/Materials/Ground.mat.json", "material")));

    Engine::BundleFile town = Bundle("assets/res/environments/level/town.corvel3d");
    EXPECT_TRUE(town.IsSceneBundle());
    EXPECT_THAT(town.ScenePaths(), ElementsAre("Assets/Res/Environments/Level/Town.scene.json"));
    EXPECT_FALSE(Bundle("assets/resources/windows.corvel3d").IsSceneBundle());

    // Payloads are the source bytes, and the engine's loader takes the templates and the scene.
    Engine::BundleFile windows = Bundle("assets/resources/windows.corvel3d");
    for (const Engine::BundleEntry& entry : windows.Entries()) {
        auto payload = windows.Read(entry);
        ASSERT_TRUE(payload) << payload.Error();
        EXPECT_EQ(*payload, Slurp(kSample / entry.name));
        auto parsed = Engine::ObjectTemplate::Parse(*payload, entry.name);
        EXPECT_TRUE(parsed) << parsed.Error();
    }
    auto scene = Engine::ObjectTemplate::Parse(*town.Read(town.Entries().front()), "Town");
    ASSERT_TRUE(scene) << scene.Error();
}

TEST_F(PackSampleTest, TheManifestAndResPathNameEveryBundleAndAsset) {
    PackSample(out);
    auto manifest = Engine::BundleFile::Open(ServerRoot(out) / "assetbundles");
    ASSERT_TRUE(manifest) << manifest.Error();
    ASSERT_EQ(manifest->Entries().size(), 1u);
    EXPECT_EQ(manifest->Entries()[0].name, "AssetBundleManifest");
    EXPECT_EQ(manifest->Entries()[0].kind, Engine::BundleAssetKind::Manifest);
    EXPECT_EQ(*manifest->Read("AssetBundleManifest"),
              R"({"format":1,"bundles":{)"
              R"("assets/art/ui/common.corvel3d":[],)"
              R"("assets/res/environments/level/town.corvel3d":["assets/res/environments/textures.corvel3d",)"
              R"("assets/res/environments/materials.corvel3d","assets/res/environments/meshes.corvel3d"],)"
              R"("assets/res/environments/materials.corvel3d":["assets/res/environments/textures.corvel3d"],)"
              R"("assets/res/environments/meshes.corvel3d":[],)"
              R"("assets/res/environments/textures.corvel3d":[],)"
              R"("assets/res/sounds.corvel3d":[],)"
              R"("assets/resources/windows.corvel3d":["assets/art/ui/common.corvel3d"],)"
              R"("lua.corvel3d":[]}})")
        << "loose icons are no dependency; the templates need the common sprites; the level's dependencies "
           "come in load order (the material's texture before the material)";

    EXPECT_EQ(Slurp(ServerRoot(out) / "resPath.txt"),
              "assets/art/ui/common/button|assets/art/ui/common.corvel3d|button\n"
              "assets/art/ui/common/emoji|assets/art/ui/common.corvel3d|emoji\n"
              "assets/art/ui/common/panel|assets/art/ui/common.corvel3d|panel\n"
              "assets/res/environments/level/town|assets/res/environments/level/town.corvel3d|Town\n"
              "assets/res/environments/materials/ground|assets/res/environments/materials.corvel3d|Ground\n"
              "assets/res/environments/meshes/quad|assets/res/environments/meshes.corvel3d|Quad\n"
              "assets/res/environments/textures/ground|assets/res/environments/textures.corvel3d|ground\n"
              "assets/res/sounds/click|assets/res/sounds.corvel3d|click\n"
              "assets/resources/windows/bagwindow|assets/resources/windows.corvel3d|BagWindow\n"
              "assets/resources/windows/loginwindow|assets/resources/windows.corvel3d|LoginWindow\n"
              "assets/resources/windows/uiroot|assets/resources/windows.corvel3d|UIRoot\n"
              "assets/resources/windows/widgetwindow|assets/resources/windows.corvel3d|WidgetWindow\n");
}

TEST_F(PackSampleTest, ASplitPackageCarriesTheBaseSubsetAndTheLists) {
    PackSample(out, true);
    const std::vector<std::string> base = {"assetbundles",
                                           "assets/art/ui/common.corvel3d",
                                           "assets/art/ui/img/icon_01.png",
                                           "assets/resources/windows.corvel3d",
                                           "config/emoji.txt",
                                           "config/notice.txt",
                                           "lua.corvel3d",
                                           "resPath.txt"};
    EXPECT_EQ(Lines(Slurp(ServerRoot(out) / "baseFile.txt")), base);
    auto streaming = TreeOf(out / "package/streaming");
    std::vector<std::string> carried;
    for (const auto& [path, bytes] : streaming)
        if (path != "files.txt" && path != "baseFile.txt" && path != "ver.txt") carried.push_back(path);
    EXPECT_EQ(carried, base);
    EXPECT_EQ(streaming.at("files.txt"), Slurp(ServerRoot(out) / "files.txt"))
        << "the lists are the whole release's";
    EXPECT_EQ(streaming.at("baseFile.txt"), Slurp(ServerRoot(out) / "baseFile.txt"));
}

TEST_F(PackSampleTest, TwoPacksGiveTheSameBytes) {
    const fs::path second = folder / "second";
    PackSample(out, true);
    PackSample(second, true);
    const auto first = TreeOf(out), again = TreeOf(second);
    EXPECT_EQ(first.size(), again.size());
    EXPECT_TRUE(first == again) << "a file differs between two packs of the same source";
    // Packing over an earlier release replaces it with the same bytes.
    PackSample(out, true);
    EXPECT_TRUE(TreeOf(out) == first);
}

TEST_F(PackSampleTest, ScrambledBundlesReadBackWithTheKeyAndTheListsHashWhatWasWritten) {
    PackOptions options = Options(out);
    const std::string key = "K3yForTheTest15";
    options.scrambleKey = key;
    auto summary = PackRelease(options);
    ASSERT_TRUE(summary) << summary.Error();
    AppSettings settings;
    settings.bundleScrambleKey = key;
    AppConst::UseSettings(settings);
    const auto server = TreeOf(ServerRoot(out));
    for (const auto& line : Lines(server.at("files.txt"))) {
        const std::string path = line.substr(0, line.find('|'));
        const std::string& bytes = server.at(path);
        EXPECT_NE(line.find("|" + Vela::Testing::Md5Hex(bytes) + "|"), std::string::npos) << path;
        if (!path.ends_with(".corvel3d")) {
            if (path == "assetbundles") {
                EXPECT_TRUE(Engine::BundleFile::FromMemory(bytes)) << "the manifest stays plain";
            }
            continue;
        }
        ASSERT_EQ(bytes.substr(0, 4),
                  std::string(BundleEncryption::kHeader.begin(), BundleEncryption::kHeader.end()))
            << path;
        EXPECT_FALSE(Engine::BundleFile::FromMemory(bytes)) << path << " is not readable unscrambled";
        const ByteArray plain = BundleEncryption::Decrypt(AsBytes(bytes));
        auto bundle = Engine::BundleFile::FromMemory(std::string(AsText(plain)));
        EXPECT_TRUE(bundle) << path << ": " << bundle.Error();
    }
    AppConst::UseSettings({});
}

}  // namespace
}  // namespace Vela::App::Pack::Testing
