// Small source trees that show one behaviour each: dependencies through the manifest's lists,
// what the base subset takes in, hidden files left out.

#include <nlohmann/json.hpp>

#include "PackFixture.h"

namespace Vela::App::Pack::Testing {
namespace {

using ::testing::ElementsAre;

class PackTreeTest : public PackTest {
protected:
    nlohmann::json Manifest() const {
        auto manifest = Engine::BundleFile::Open(ServerRoot(out) / "assetbundles");
        EXPECT_TRUE(manifest) << manifest.Error();
        return nlohmann::json::parse(*manifest->Read("AssetBundleManifest"));
    }
};

TEST_F(PackTreeTest, BundlesDependOnTheBundlesOfWhatTheirFilesNameTransitively) {
    // Windows use a shared panel template, which uses the common sprites; the level uses a
    // material, which uses a texture and the shared panel. Loose icons and names that are no file
    // make no dependency.
    Put("Assets/UI/Windows/Bag.template.json",
        R"({"name": "Bag", "children": [{"name": "x", "components": [{"type": "Text", "fields": {"text": "Assets/UI/Shared/Panel.template.json"}}]}],
            "components": [{"type": "Text", "fields": {"text": "Assets/UI/Missing.png"}},
                           {"type": "Image", "fields": {"sprite": "Assets/art/ui/img/icon.png"}}]})");
    Put("Assets/UI/Shared/Panel.template.json",
        R"({"name": "Panel", "components": [{"type": "Image", "fields": {"sprite": "Assets/UI/Common/frame.png"}}]})");
    Put("Assets/UI/Common/frame.png", SmallPng());
    Put("Assets/art/ui/img/icon.png", SmallPng());
    Put("Assets/Level/Town.scene.json",
        R"({"objects": [{"name": "Ground", "components": [{"type": "MeshRenderer", "fields": {"sharedMaterial": "Assets/Mat/Ground.mat.json"}}]}]})");
    Put("Assets/Mat/Ground.mat.json",
        R"({"texture": "Assets/Tex/ground.png", "panel": "Assets/UI/Shared/Panel.template.json"})");
    Put("Assets/Tex/ground.png", SmallPng());
    auto packed = PackRelease(Options(out));
    ASSERT_TRUE(packed) << packed.Error();
    const nlohmann::json bundles = Manifest()["bundles"];
    EXPECT_EQ(bundles["assets/ui/windows.corvel3d"],
              nlohmann::json({"assets/ui/common.corvel3d", "assets/ui/shared.corvel3d"}));
    EXPECT_EQ(bundles["assets/level/town.corvel3d"],
              nlohmann::json({"assets/tex.corvel3d", "assets/ui/common.corvel3d", "assets/ui/shared.corvel3d",
                              "assets/mat.corvel3d"}))
        << "the material's own needs in key order (tex before ui/shared, whose sprites come first), then it";
    EXPECT_EQ(bundles["assets/ui/common.corvel3d"], nlohmann::json::array());
    EXPECT_EQ(bundles.size(), 6u);
    // The client cannot load a loose file by its source path: the pack says so.
    EXPECT_THAT(packed->warnings,
                ElementsAre("the file \"Assets/UI/Windows/Bag.template.json\" names "
                            "\"Assets/art/ui/img/icon.png\", a loose file that no bundle holds: the client "
                            "cannot load it by that path (loose images are loaded by key, see "
                            "docs/remote-images.md)"));
}

TEST_F(PackTreeTest, TheBaseSubsetTakesWhatBaseBundlesNeed) {
    Put("bundles.json", R"({"rules": [{"match": "Assets/UI/Windows/**", "base": true}]})");
    Put("Assets/UI/Windows/Bag.template.json", Uses("Bag", "Assets/UI/Shared/Panel.template.json"));
    Put("Assets/UI/Shared/Panel.template.json",
        R"({"name": "Panel", "components": [{"type": "Image", "fields": {"sprite": "Assets/UI/Common/frame.png"}}]})");
    Put("Assets/UI/Common/frame.png", SmallPng());
    Put("Assets/Other/notes.txt", "not base");
    Put("config/notice.txt", "not base either");
    Put("Lua/Main.lua", "-- always base");
    PackOptions options = Options(out);
    options.split = true;
    auto packed = PackRelease(options);
    ASSERT_TRUE(packed) << packed.Error();
    EXPECT_THAT(Lines(Slurp(ServerRoot(out) / "baseFile.txt")),
                ElementsAre("assetbundles", "assets/ui/common.corvel3d", "assets/ui/shared.corvel3d",
                            "assets/ui/windows.corvel3d", "lua.corvel3d", "resPath.txt"));
    EXPECT_FALSE(fs::exists(out / "package/streaming/assets/other.corvel3d"));
    EXPECT_FALSE(fs::exists(out / "package/streaming/config/notice.txt"));
    EXPECT_TRUE(fs::exists(ServerRoot(out) / "config/notice.txt"));
}

TEST_F(PackTreeTest, HiddenFilesAreLeftOutAndLinksInsideTheSourceArePacked) {
    Put("Assets/UI/a.txt", "a");
    Put("Assets/UI/.a.txt.swp", "editor");
    Put(".git/config", "vcs");
    fs::create_symlink(source / "Assets/UI/a.txt", source / "Assets/UI/b.txt");
    auto packed = PackRelease(Options(out));
    ASSERT_TRUE(packed) << packed.Error();
    auto bundle = Engine::BundleFile::Open(ServerRoot(out) / "assets/ui.corvel3d");
    ASSERT_TRUE(bundle) << bundle.Error();
    ASSERT_EQ(bundle->Entries().size(), 2u);
    EXPECT_EQ(bundle->Entries()[0].name, "Assets/UI/a.txt");
    EXPECT_EQ(bundle->Entries()[1].name, "Assets/UI/b.txt");
    EXPECT_EQ(*bundle->Read("Assets/UI/b.txt"), "a");
}

TEST_F(PackTreeTest, AssetsOfOneNameButDifferentKindsInOneBundleAreWarnedOf) {
    Put("bundles.json", R"({"rules": [{"match": "Assets/ui/**", "bundle": "ui"}]})");
    Put("Assets/ui/a/Panel.template.json", R"({"name": "a"})");
    Put("Assets/ui/b/panel.png", SmallPng());
    auto packed = PackRelease(Options(out));
    ASSERT_TRUE(packed) << packed.Error();
    EXPECT_THAT(
        packed->warnings,
        ElementsAre("the assets \"Assets/ui/a/Panel.template.json\" and \"Assets/ui/b/panel.png\" of the "
                    "bundle \"ui.corvel3d\" would share the asset names \"Panel\" and \"panel\" (the "
                    "same, case ignored), by which the client finds them; being of different kinds, the "
                    "second loads only by a load that names its type"));
}

}  // namespace
}  // namespace Vela::App::Pack::Testing
