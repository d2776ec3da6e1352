// The sample game packed by the release packer and loaded by the resource manager through every
// path: synchronous loads with dependencies, asynchronous loads, a bundle fetched on demand from the
// pack's own server release, the level scene with its progress, and unloading with protections.

#include <gmock/gmock.h>

#include "ResourceFixture.h"
#include "app/pack/ReleasePacker.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/SceneManager.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/ui/Images.h"
#include "scene/SceneMgr.h"
#include "scene/VisibleOrInvisible.h"

namespace Qorvn::Testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Ge;
using Vela::Engine::Object;
using Vela::Engine::Ref;
using Vela::Engine::RefCast;
using Vela::Engine::SceneObject;
using Vela::Engine::TypeOf;
namespace fs = std::filesystem;

constexpr std::string_view kWindows = "assets/resources/windows.corvel3d";
constexpr std::string_view kCommon = "assets/art/ui/common.corvel3d";

class PackedSampleTest : public ResourceTest {
protected:
    PackedSampleTest() {
        Vela::App::Pack::PackOptions options;
        options.source = fs::path(VELA_SOURCE_DIR) / "sample";
        options.out = out.Path();
        options.version = "1.0.0.1";
        options.channel = std::string(kChannel);
        auto packed = Vela::App::Pack::PackRelease(options);
        if (!packed) ADD_FAILURE() << packed.Error();
        // The server serves the pack's server release; the sandbox holds what extraction copies.
        fs::remove_all(web / std::string(kChannel));
        fs::copy(out / "server", web.Path(), fs::copy_options::recursive);
        fs::copy(out / "package/streaming", sandbox.Path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Vela::Engine::Application::SetDataPath(out / "package");
    }
    std::string ServerMd5(std::string_view path) const {
        const std::string files =
            Vela::Engine::ReadFile(web / std::string(kChannel) / "Android/assetbundles/files.txt")
                .ValueOr("");
        const std::string prefix = std::string(path) + "|";
        const std::size_t at = files.find(prefix);
        if (at == std::string::npos) return "<not listed>";
        return files.substr(at + prefix.size(), 32);
    }

    Vela::Testing::TempFolder out;
};

TEST_F(PackedSampleTest, TheRootUiAndAWindowLoadWithTheirSharedSprites) {
    manager->Initialize();
    ASSERT_TRUE(manager->m_AssetBundleManifest);
    EXPECT_THAT(manager->GetAllDependencies(std::string(kWindows)), testing::Contains(std::string(kCommon)));

    auto root =
        RefCast<SceneObject>(manager->Load("Assets/Resources/Windows/UIRoot", &TypeOf<SceneObject>(), true));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "UIRoot");
    auto bag = RefCast<SceneObject>(
        manager->Load("Assets/Resources/Windows/BagWindow", &TypeOf<SceneObject>(), true));
    ASSERT_TRUE(bag);
    EXPECT_TRUE(Loaded().count(std::string(kCommon)));
    // The window's sprite is found in the loaded common bundle.
    auto image = bag->GetComponent<Vela::Engine::Image>();
    ASSERT_TRUE(image);
    EXPECT_TRUE(engine->Assets().Exists(image->sprite.path)) << image->sprite.path;
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(PackedSampleTest, AsynchronousLoadsAndAWindowFetchedOnDemand) {
    fs::remove(sandbox / std::string(kWindows));
    manager->Initialize();
    Ref<SceneObject> login;
    manager->LoadAsync(
        "Assets/Resources/Windows/LoginWindow", &TypeOf<SceneObject>(),
        [&](Ref<Object> made) { login = RefCast<SceneObject>(made); }, true);
    ASSERT_TRUE(RunUntil([&] { return bool(login); }));
    EXPECT_EQ(login->Name(), "LoginWindow");
    EXPECT_EQ(server.RequestCount(ServerPath(kWindows)), 1);
    EXPECT_EQ(Text("downfile.txt"), std::string(kWindows) + "|" + ServerMd5(kWindows) + "\n");
}

TEST_F(PackedSampleTest, TheTownLevelLoadsWithProgressAndUnloadsSpareProtectedBundles) {
    manager->Initialize();
    std::vector<std::string> calls;
    std::vector<float> progress;
    ResourceManager::onSceneEntered = [&] {
        calls.push_back("EnterScene");
        Vela::SceneMgr::EnterScene();
    };
    manager->LoadSceneAsync(
        "Town", [&] { calls.push_back("done"); }, [&](float p) { progress.push_back(p); }, true);
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    ResourceManager::onSceneEntered = nullptr;
    EXPECT_THAT(calls, ElementsAre("EnterScene", "done"));
    EXPECT_THAT(progress, Each(Ge(0.5f)));
    EXPECT_TRUE(engine->Find("Scene"));
    // The scene switcher batched the three grounds sharing one material and put the effects under
    // the cameras' control: the one in front of the camera plays, the one behind it is paused.
    ASSERT_EQ(engine->Rendering().Batches().size(), 1u);
    EXPECT_EQ(engine->Rendering().Batches()[0].rendererCount, 3);
    Frame();
    auto fireflies = engine->Find("Effect/Fireflies");
    auto embers = engine->Find("Effect/Embers");
    ASSERT_TRUE(fireflies && embers);
    EXPECT_TRUE(fireflies->GetComponent<Vela::VisibleOrInvisible>());
    EXPECT_TRUE(fireflies->GetComponent<Vela::Engine::ParticleSystem>()->IsPlaying());
    EXPECT_TRUE(embers->GetComponent<Vela::Engine::ParticleSystem>()->IsPaused());

    ASSERT_TRUE(manager->Load("Assets/Resources/Windows/BagWindow", &TypeOf<SceneObject>(), true));
    manager->AddConstAbFolderPath("assets/art/ui/");
    manager->UnLoadAllAb();
    EXPECT_EQ(Loaded(), (std::set<std::string>{std::string(kCommon)}));
}

}  // namespace
}  // namespace Qorvn::Testing
