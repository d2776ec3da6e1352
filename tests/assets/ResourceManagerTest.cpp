// The resource manager's synchronous side: paths and keys, bundle mode and its tables, loads with
// dependencies, on-demand downloads from a real local server, instances, the used-bundle log, the
// built-in resources before bundle mode, and what it refuses.

#include <gmock/gmock.h>

#include "ResourceFixture.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture2D.h"

namespace Qorvn::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vela::Engine::RefCast;
using Vela::Engine::SceneObject;
using Vela::Engine::TypeOf;

// Runs the manager's blocking calls, whose results are there on return, so no frames are pumped.
// Tests pick their starting state by what Install leaves out and by calling Initialize or not: it
// switches to bundle mode and reads the manifest, the asset map and files.txt. A load then goes
// from a path to a record of bundle key and asset name, fetches the bundle if the sandbox lacks
// it, and opens it with its dependencies. The outcome is read from the manager's tables, the log,
// the server's request counts and downfile.txt.
TEST_F(ResourceTest, PathInfoAndBundleKeysNormaliseAndRemember) {
    const SPathInfo info = manager->GetPathInfo("Assets\\Res\\Hero.asset", true);
    EXPECT_EQ(info, (SPathInfo{"assets/res/hero.asset", "hero.asset"}));
    EXPECT_EQ(manager->resPathList.at("assets/res/hero.asset"), info)
        << "a later lookup hits the stored record";
    EXPECT_EQ(manager->GetPathInfo("UI/Panel", false), (SPathInfo{"ui/panel", ""}));

    const std::pair<const char*, const char*> keys[] = {
        {"UI/Main", "ui/main.corvel3d"}, {"UI/Main.corvel3d", "ui/main.corvel3d"}, {"lua", "lua.corvel3d"}};
    for (const auto& [path, key] : keys) EXPECT_EQ(manager->CheckExt(path), key) << path;
    EXPECT_EQ(manager->GetAbPathName("UI/Main.corvel3d"), (sandbox / "ui/main.corvel3d").string());
    EXPECT_EQ(ResourceManager::GetWebResPath("ui/main.corvel3d"),
              server.Url(std::string(kChannel) + "/Android/assetbundles/ui/main.corvel3d"));
}

TEST_F(ResourceTest, InitializeReadsTheTablesAndALoadBringsItsDependenciesFirst) {
    Install();
    manager->Initialize();
    EXPECT_TRUE(manager->useAB);
    ASSERT_TRUE(manager->m_AssetBundleManifest);
    // The order matters, as ui/common itself depends on font/a, which therefore stands first.
    EXPECT_THAT(manager->GetAllDependencies("ui/main.corvel3d"),
                ElementsAre("font/a.corvel3d", "ui/common.corvel3d"));
    // This line of the sample map ends in "\r\n"; with the carriage return kept, the name would be
    // "notes" plus an invisible character and the asset would not be found.
    EXPECT_EQ(manager->resPathList.at("assets/ui/main/notes"), (SPathInfo{"ui/main.corvel3d", "notes"}))
        << "carriage returns are removed";
    EXPECT_FALSE(manager->resPathList.count("short")) << "lines of fewer than three fields are skipped";
    EXPECT_EQ(manager->m_DicFilesInfo.at("ui/main.corvel3d"), Md5Of("ui/main.corvel3d"));

    // The type together with true asks for an instance and not for the template stored in the
    // bundle.
    auto hero = RefCast<SceneObject>(manager->Load("Assets/UI/Main/Hero", &TypeOf<SceneObject>(), true));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->Name(), "Hero") << "no (Clone) suffix";
    EXPECT_EQ(hero->GetTransform().LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(hero->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(Loaded(), (std::set<std::string>{"font/a.corvel3d", "ui/common.corvel3d", "ui/main.corvel3d"}));
    // The whole release is in the sandbox, so nothing may be fetched.
    EXPECT_EQ(server.TotalRequests(), 0);

    // Asked for an instance of something that is not a scene object: the asset itself.
    auto notes = RefCast<Vela::Engine::TextAsset>(
        manager->Load("Assets/UI/Main/notes", &TypeOf<Vela::Engine::TextAsset>(), true));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->Text(), "notes");
    // A sprite picture from the dependency bundle, as a texture.
    auto button = RefCast<Vela::Engine::Texture2D>(manager->Load("Assets/UI/Common/Button", nullptr, false));
    ASSERT_TRUE(button);
    // The sample's picture is made 2x2, hence the width of 2.
    EXPECT_EQ(ResourceManager::GetTextureWidth(button), 2);
}

TEST_F(ResourceTest, ABundleMissingFromTheSandboxIsDownloadedOnceAndRecorded) {
    Install({"ui/main.corvel3d"});
    manager->Initialize();
    ASSERT_TRUE(manager->Load("Assets/UI/Main/Hero", &TypeOf<SceneObject>(), true));
    EXPECT_EQ(server.RequestCount(ServerPath("ui/main.corvel3d")), 1);
    EXPECT_EQ(Text("downfile.txt"), "ui/main.corvel3d|" + Md5Of("ui/main.corvel3d") + "\n");

    // Another asset of the same bundle, so this load needs neither the file nor the server.
    ASSERT_TRUE(manager->Load("Assets/UI/Main/notes", nullptr, false));
    EXPECT_EQ(server.RequestCount(ServerPath("ui/main.corvel3d")), 1) << "the loaded bundle is reused";
    // Still a single line: reusing a loaded bundle must not add a second record.
    EXPECT_EQ(Text("downfile.txt"), "ui/main.corvel3d|" + Md5Of("ui/main.corvel3d") + "\n");
}

TEST_F(ResourceTest, CheckResExistsLooksAtTheDependenciesOnly) {
    // The bundle of the asset itself is absent, and the first check must still answer true.
    Install({"ui/main.corvel3d"});
    manager->Initialize();
    EXPECT_TRUE(manager->CheckResExists("Assets/UI/Main/Hero"))
        << "the asset's own bundle is fetched by the load";
    // Now a dependency is absent. The answer turns to false although the server could supply the
    // file, so the check goes by the sandbox alone.
    std::filesystem::remove(sandbox / "font/a.corvel3d");
    EXPECT_FALSE(manager->CheckResExists("Assets/UI/Main/Hero"));
}

TEST_F(ResourceTest, FailuresAreLoggedAndGiveEmptyResults) {
    // Leaves out resPath.txt, the asset map, besides one bundle; the manifest stays, so Initialize
    // gets as far as looking for the map.
    Install({"ui/main.corvel3d", "resPath.txt"});
    // Written after Install, so it replaces the good copy with bytes that are no bundle.
    Put("ui/common.corvel3d", "VBDL cut short");
    // Takes the bundle off the server too, so that the load further down ends in a failed
    // download.
    std::filesystem::remove_all(web / std::string(kChannel) / "Android/assetbundles/ui/main.corvel3d");
    manager->Initialize();
    EXPECT_TRUE(log.Contains("为何开启ab加载，却没有resPath.txt. resConfigPath:   " +
                             (sandbox / "resPath.txt").string()));

    // Without the asset map the path is its own bundle path: ui/common.corvel3d, damaged.
    EXPECT_FALSE(manager->Load("UI/Common", nullptr, false));
    EXPECT_TRUE(
        log.Contains("LoadAB failed:url=" + (sandbox / "ui/common.corvel3d").string() + ",isManual=True"));
    // The server does not have it: the download fails, nothing is recorded.
    EXPECT_FALSE(manager->Load("UI/Main", nullptr, false));
    bool downloadLogged = false;
    // Compares only the start of the message, since the reason that follows depends on the
    // download.
    for (const std::string& m : log.Messages()) downloadLogged |= m.starts_with("下载失败，错误信息为");
    EXPECT_TRUE(downloadLogged);
    EXPECT_EQ(Text("downfile.txt"), "<missing>");

    // The name is not listed in files.txt, so there is no hash to record and the call only logs.
    manager->AppendDownFile("nowhere.corvel3d");
    EXPECT_TRUE(log.Contains("AppendDownFile not found: nowhere.corvel3d"));
}

TEST_F(ResourceTest, PathsThatWouldLeaveTheSandboxAreRefused) {
    Install();
    manager->Initialize();
    // The one line counted is "assets/escape|../../outside|x" from the sample map; the line that
    // is merely too short is not part of this count.
    EXPECT_THAT(log.Messages(),
                testing::Contains(HasSubstr("skipped 1 lines whose bundle path would leave the sandbox")));
    EXPECT_FALSE(manager->resPathList.count("assets/escape"));
    // The last path starts inside the sandbox but climbs one level more than it descends, so
    // looking at the first folder alone would not catch it.
    for (const char* path : {"../../outside", "/etc/passwd", "ui/../../x"}) {
        EXPECT_FALSE(manager->Load(path, nullptr, false)) << path;
        EXPECT_THAT(log.Messages(), testing::Contains(HasSubstr("a path that would leave the sandbox")))
            << path;
    }
    EXPECT_EQ(server.TotalRequests(), 0) << "nothing is fetched for a refused path";
    // Reading a configuration file is held to the same rule and gives an empty text.
    EXPECT_EQ(ResourceManager::LoadConfig("../secret"), "");
}

TEST_F(ResourceTest, ManifestMissingMeansNoDependencies) {
    // "assetbundles" is the manifest file, so the bundles and the asset map are all in place and
    // only the dependency lists are absent.
    Install({"assetbundles"});
    manager->Initialize();
    EXPECT_TRUE(log.Contains((sandbox / "assetbundles").string() + "文件没有拿到"));
    EXPECT_TRUE(manager->resPathList.empty()) << "the asset map is read only with the manifest";
    // With an empty map there is no asset name to go with the bundle path, so no asset comes back.
    ASSERT_TRUE(manager->Load("UI/Main", nullptr, false).IsNull());
    ASSERT_TRUE(manager->LoadAB("ui/main.corvel3d", true));
    // The bundle opens on its own; its two dependencies are not loaded because nothing names them.
    EXPECT_EQ(Loaded(), (std::set<std::string>{"ui/main.corvel3d"}));
}

TEST_F(ResourceTest, TheUsedBundleLogEndsWithTheLevel) {
    Install();
    manager->Initialize();
    manager->Load("Assets/UI/Main/Hero", &TypeOf<SceneObject>(), true);
    // Added by hand with a backslash and capitals, to show that entries are normalised when
    // written: it comes out as ui/extra.
    manager->usedAssets.push_back("UI\\Extra");
    manager->UpdateLogLev(35);
    // The bundle asked for stands before its dependencies, the reverse of the order in which they
    // are loaded, and the level number closes the list.
    EXPECT_EQ(Text("使用过的资源.txt"),
              "ui/main.corvel3d\nfont/a.corvel3d\nui/common.corvel3d\nui/extra\n35\n");
    // The list is emptied after writing, so the next level starts with none of these entries.
    EXPECT_TRUE(manager->usedAssets.empty());
}

TEST_F(ResourceTest, BeforeBundleModeLoadsComeFromTheBuiltInResources) {
    // Without Initialize the manager stays out of bundle mode, so the template is placed in the
    // package's resources folder.
    ASSERT_TRUE(Vela::Engine::WriteFileAtomic(package / "resources/Windows/UIRoot.template.json",
                                              TemplateNamed("UIRoot")));
    auto root =
        RefCast<SceneObject>(manager->Load("Assets/Resources/Windows/UIRoot", &TypeOf<SceneObject>(), true));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "UIRoot");
    EXPECT_FALSE(manager->Load("Assets/Resources/Windows/Missing", nullptr, false));
    // The message names the path without its "Assets/Resources/" start, the form in which built-in
    // resources are looked up.
    EXPECT_TRUE(log.Contains("没有同步加载到资源Windows/Missing"));
    // A path outside the known folders gives null and is reported with its original spelling.
    EXPECT_FALSE(manager->Load("Assets/Other/Thing", nullptr, false));
    EXPECT_TRUE(log.Contains("有新的加载路径无法处理，目录为Assets/Other/Thing"));
    EXPECT_FALSE(manager->Load("Assets/art/ui/atlas/icons", nullptr, false));
    // Atlas paths also give null here, but they count as known and must not be reported as a new
    // kind of path.
    EXPECT_FALSE(log.Contains("有新的加载路径无法处理，目录为Assets/art/ui/atlas/icons"));
    // The unload operations do nothing before bundle mode.
    manager->UnloadAssetBundle("", false);
    // In bundle mode an empty path is logged as an error; the missing message shows that the call
    // returned before reaching that check.
    EXPECT_FALSE(log.Contains("程序错误:UnloadAssetBundle:abPath=,isThorough=False"));
}

TEST_F(ResourceTest, CreatGoOfSomethingThatIsNoTemplateGivesAnErrorObject) {
    Install();
    manager->Initialize();
    auto notes = manager->Load("Assets/UI/Main/notes", nullptr, false);
    // The notes asset is a text and cannot be instantiated. The caller gets a scene object named
    // "errorObj" instead of null, so code that uses the result at once still has an object to work
    // on.
    auto made = ResourceManager::CreatGo(notes);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name(), "errorObj");
}

}  // namespace
}  // namespace Qorvn::Testing
