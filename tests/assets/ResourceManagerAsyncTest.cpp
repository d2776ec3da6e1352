// The resource manager's work over frames: request lists shared per bundle, dependency windows
// under the limit of loads in flight, engine loads shared between tasks, on-demand downloads,
// level scenes with their progress, and the unloads with their protections.

#include <gmock/gmock.h>

#include "ResourceFixture.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/SceneManager.h"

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

// Starts each test in bundle mode with the complete sample release in the sandbox; Install has to
// come before Initialize, which reads the tables it writes. Tests start requests and then pump
// frames, and each Frame lets the workers and the download thread finish before one engine step
// moves the manager's tasks on. The request lists, the table of engine opens and loadingCount show
// the state in between, and should be empty or zero again once the callbacks have run.
// SetSyncLoadAB(false) makes bundle opens span frames, which the tests that look at an open in
// flight depend on.
class ResourceAsyncTest : public ResourceTest {
protected:
    ResourceAsyncTest() {
        Install();
        manager->Initialize();
    }
};

TEST_F(ResourceAsyncTest, RequestsForOneBundleShareOneTaskAndGetTheFirstRequestsAsset) {
    std::vector<std::string> delivered;
    // The returned callback copies `who`, which ends with this call, and refers to `delivered`,
    // which lives as long as the test.
    auto note = [&](const char* who) {
        return [&delivered, who](Ref<Object> asset) {
            delivered.push_back(std::string(who) + ":" + (asset ? asset->Name() : "null"));
        };
    };
    manager->LoadAsync("Assets/UI/Main/Hero", nullptr, note("first"), false);
    // The asset map writes this bundle as "ui/main.corvel3d" and the one for Hero as "ui/main";
    // both normalise to one key, so the request joins the existing list.
    manager->LoadAsync("Assets/UI/Main/notes", nullptr, note("second"), false);
    EXPECT_EQ(manager->m_LoadRequests.size(), 1u);
    EXPECT_EQ(manager->m_LoadRequests.begin()->second.size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return delivered.size() == 2; }));
    // The list is served with the asset its first request named, so the second callback gets Hero
    // although it asked for notes.
    EXPECT_THAT(delivered, ElementsAre("first:Hero", "second:Hero"));
    EXPECT_TRUE(manager->m_LoadRequests.empty());
    EXPECT_EQ(manager->loadingCount, 0);
}

TEST_F(ResourceAsyncTest, ACallbackThatAsksForTheSameBundleAgainIsServedToo) {
    std::vector<std::string> delivered;
    manager->LoadAsync(
        "Assets/UI/Main/Hero", nullptr,
        [&](Ref<Object> first) {
            delivered.push_back(first ? first->Name() : "null");
            // Made while the first list is being delivered. Joining that list would give Hero
            // again or lose the request; arriving as notes shows that it was loaded afresh.
            manager->LoadAsync(
                "Assets/UI/Main/notes", nullptr,
                [&](Ref<Object> again) { delivered.push_back(again ? again->Name() : "null"); }, false);
        },
        false);
    ASSERT_TRUE(RunUntil([&] { return delivered.size() == 2; }));
    EXPECT_THAT(delivered, ElementsAre("Hero", "notes")) << "the second request starts a list of its own";
}

TEST_F(ResourceAsyncTest, ARequestWithoutCallbackLoadsNothing) {
    manager->LoadAsync("Assets/UI/Main/Hero", nullptr, {}, false);
    // A few frames, enough for a task to load something if one had been started.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(Loaded().empty());
}

TEST_F(ResourceAsyncTest, AnInstanceIsMadeForEveryRequestThatAsksForOne) {
    std::vector<Ref<SceneObject>> made;
    // Both requests share the bundle and the asset, but the instance flag is honoured per request,
    // so two separate objects must come out.
    for (int i = 0; i < 2; ++i)
        manager->LoadAsync(
            "Assets/UI/Main/Hero", &TypeOf<SceneObject>(),
            [&](Ref<Object> o) { made.push_back(RefCast<SceneObject>(o)); }, true);
    ASSERT_TRUE(RunUntil([&] { return made.size() == 2; }));
    // Checks both before use; a null would otherwise pass as different from the other object and
    // fail later on Name().
    ASSERT_TRUE(made[0] && made[1]);
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(made[1]->Name(), "Hero");
}

TEST_F(ResourceAsyncTest, DependenciesLoadOneAtATimeBelowTwoAndInAWindowOtherwise) {
    // A limit of 1 takes the one-by-one path, 10 the windowed path. Hero suits both, as its bundle
    // has two dependencies.
    for (int limit : {1, 10}) {
        // The first round leaves all three bundles loaded, so they have to go before the second
        // round can show any loading.
        manager->UnLoadAllAb();
        manager->multiLoad = limit;
        bool done = false;
        manager->LoadAsync(
            "Assets/UI/Main/Hero", nullptr, [&](Ref<Object>) { done = true; }, false);
        std::vector<int> counts;
        std::vector<std::set<std::string>> frames;
        // Takes a snapshot after each frame, and stops at 50 so that a stuck load fails the
        // assertion below instead of hanging.
        for (int i = 0; i < 50 && !done; ++i) {
            Frame();
            counts.push_back(manager->loadingCount);
            frames.push_back(Loaded());
        }
        ASSERT_TRUE(done) << limit;
        if (limit == 1) {
            EXPECT_THAT(counts, Each(testing::Le(1)));
            // At least three frames: one for each of the two dependencies and one for the bundle
            // itself. The check also protects the indexing that follows.
            ASSERT_GE(frames.size(), 3u);
            // With one load at a time the bundles appear in the manifest's order, font/a first and
            // ui/common in the next frame.
            EXPECT_EQ(frames[0], (std::set<std::string>{"font/a.corvel3d"}));
            EXPECT_EQ(frames[1], (std::set<std::string>{"font/a.corvel3d", "ui/common.corvel3d"}));
        } else {
            EXPECT_EQ(frames[0], (std::set<std::string>{"font/a.corvel3d", "ui/common.corvel3d"}))
                << "both dependencies start in the first window";
        }
        EXPECT_EQ(Loaded(),
                  (std::set<std::string>{"font/a.corvel3d", "ui/common.corvel3d", "ui/main.corvel3d"}));
        EXPECT_EQ(manager->loadingCount, 0);
    }
}

TEST_F(ResourceAsyncTest, EngineLoadsAreSharedBetweenTasksWhenReadingAsynchronously) {
    manager->SetSyncLoadAB(false);
    int served = 0;
    // The two requests meet at ui/common.corvel3d, a dependency for Hero and the asset's own
    // bundle for Button. Adding bool(o) counts only deliveries that carry an object.
    manager->LoadAsync(
        "Assets/UI/Main/Hero", nullptr, [&](Ref<Object> o) { served += bool(o); }, false);
    manager->LoadAsync(
        "Assets/UI/Common/Button", nullptr, [&](Ref<Object> o) { served += bool(o); }, false);
    bool shared = false;
    for (int i = 0; i < 100 && served < 2; ++i) {
        // Steps first and waits for the workers afterwards, the reverse of Frame(), so an open
        // started in this step can still be seen in abRequests.
        engine->Step();
        // The entry is there only while the open runs, so one sighting in any frame is remembered.
        shared |= manager->abRequests.count("ui/common.corvel3d") > 0;
        engine->Workers().WaitIdle();
    }
    EXPECT_EQ(served, 2);
    EXPECT_TRUE(shared);
    EXPECT_TRUE(manager->abRequests.empty());
    EXPECT_EQ(manager->loadingCount, 0);
}

TEST_F(ResourceAsyncTest, AMissingBundleIsDownloadedAndAFailedDownloadLeavesTheCountAsItWas) {
    // Gone from the sandbox but still on the server, so the load has to fetch it.
    std::filesystem::remove(sandbox / "ui/main.corvel3d");
    Ref<Object> hero;
    bool called = false;
    manager->LoadAsync(
        "Assets/UI/Main/Hero", nullptr, [&](Ref<Object> o) { hero = o, called = true; }, false);
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_TRUE(hero);
    // The recorded hash is the one files.txt lists for the bundle.
    EXPECT_EQ(Text("downfile.txt"), "ui/main.corvel3d|" + Md5Of("ui/main.corvel3d") + "\n");

    std::filesystem::remove(sandbox / "ui/common.corvel3d");
    // Removed on the server as well, so this time the download has nothing to fetch.
    std::filesystem::remove(web / std::string(kChannel) / "Android/assetbundles/ui/common.corvel3d");
    // ui/common was loaded as a dependency of Hero; unless it is unloaded, the request would be
    // met from memory and no download would be tried.
    manager->UnLoadAllAb();
    called = false;
    manager->StartTask(manager->LoadAsyncAB("ui/common.corvel3d", false, [&](Ref<Object> o) {
        called = true;
        EXPECT_FALSE(o);
    }));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    // A count left raised by the failure would use up part of the limit for loads in flight from
    // then on.
    EXPECT_EQ(manager->loadingCount, 0);
    EXPECT_TRUE(log.Contains("LoadAsyncAB failed: " + (sandbox / "ui/common.corvel3d").string()));
}

TEST_F(ResourceAsyncTest, ADamagedBundleIsRetriedAFewTimesThenDelivered) {
    // The file exists but its content is no bundle, so it is the open that fails and not a
    // download.
    Put("ui/common.corvel3d", "VBDL damaged");
    manager->SetSyncLoadAB(false);
    bool called = false;
    manager->StartTask(manager->LoadAsyncAB("ui/common.corvel3d", false, [&](Ref<Object> o) {
        called = true;
        EXPECT_FALSE(o);
    }));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    int failures = 0;
    for (const std::string& m : log.Messages())
        failures += m.starts_with("LoadAsyncAB failed:abPath=ui/common.corvel3d");
    // Three failed opens, each logged, and then the callback runs with null, so a damaged file
    // cannot keep its caller waiting.
    EXPECT_EQ(failures, 3);
}

TEST_F(ResourceAsyncTest, UnloadsSpareProtectedBundlesAndFolders) {
    ASSERT_TRUE(manager->LoadAB("ui/main.corvel3d", true));
    // Protects this one key; the bundles it depends on get no protection from it.
    manager->AddConstAbPath("ui/main.corvel3d");
    manager->UnloadAssetBundle("UI/Main", false);
    EXPECT_EQ(Loaded(), (std::set<std::string>{"ui/main.corvel3d"})) << "its unprotected dependencies go";

    // The main bundle is still loaded; this call brings back the dependencies that the unload
    // above removed.
    ASSERT_TRUE(manager->LoadAB("ui/main.corvel3d", true));
    // A folder entry also covers a bundle whose key merely begins with it: "ui/common" protects
    // ui/common.corvel3d, and "font/" protects font/a.corvel3d.
    manager->AddConstAbFolderPath("ui/common");
    manager->AddConstAbFolderPath("font/");
    // Drops the single-key protection, so that ui/main goes and what remains is owed to the folder
    // entries alone.
    manager->m_constABs.clear();
    manager->UnLoadAllAb();
    EXPECT_EQ(Loaded(), (std::set<std::string>{"font/a.corvel3d", "ui/common.corvel3d"}));

    // An empty path is reported as an error with the flag spelled out, True here and False in the
    // call below.
    manager->UnloadAssetBundle("", true);
    EXPECT_TRUE(log.Contains("程序错误:UnloadAssetBundle:abPath=,isThorough=True"));
    manager->UnloadRes("", false);
    EXPECT_TRUE(log.Contains("程序错误:UnloadRes:path=,isThorough=False"));
}

TEST_F(ResourceAsyncTest, AnOpenOvertakenByASynchronousLoadLeavesNoSecondBundle) {
    manager->SetSyncLoadAB(false);
    bool called = false;
    manager->StartTask(manager->LoadAsyncAB("font/a.corvel3d", false, [&](Ref<Object>) { called = true; }));
    ASSERT_TRUE(manager->abRequests.count("font/a.corvel3d")) << "the engine open is under way";
    // The synchronous load finishes while the engine open is still under way, so two opens of the
    // same file now compete for one key.
    ASSERT_TRUE(manager->LoadAB("font/a.corvel3d", false));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    // Gives the late open time to end and be dealt with before the unload.
    for (int i = 0; i < 3; ++i) Frame();
    manager->UnloadAssetBundle("font/a", false);
    // Looks in the engine's own asset store, since a second copy would not appear in the manager's
    // table. After one unload no source may name the file.
    for (const auto& source : engine->Assets().Sources())
        EXPECT_EQ(source->Describe().find("font/a.corvel3d"), std::string::npos)
            << "a copy of the bundle still serves its assets: " << source->Describe();
}

TEST_F(ResourceAsyncTest, AThoroughUnloadDestroysWhatWasTakenFromTheBundle) {
    for (bool thorough : {false, true}) {
        // Loaded afresh in each round, because both kinds of unload remove the bundle from the
        // table.
        Ref<Object> notes = manager->Load("Assets/UI/Main/notes", nullptr, false);
        ASSERT_TRUE(notes);
        manager->UnloadRes("Assets/UI/Main/notes", thorough);
        EXPECT_FALSE(manager->m_LoadedAssetBundles.count("ui/main.corvel3d"));
        // The reference turns false once its object is destroyed: after the plain unload notes is
        // still alive, after the thorough one it is gone.
        EXPECT_EQ(bool(notes), !thorough) << thorough;
    }
}

TEST_F(ResourceAsyncTest, ALevelSceneLoadsFromItsBundleWithProgressFromOneHalf) {
    std::vector<std::string> calls;
    std::vector<float> progress;
    // The hook is static and outlives the test, while the lambda refers to locals; it is therefore
    // reset before the test ends.
    ResourceManager::onSceneEntered = [&] { calls.push_back("EnterScene"); };
    // The bare name "Town" is turned into the key assets/res/environments/level/town.corvel3d.
    manager->LoadSceneAsync(
        "Town", [&] { calls.push_back("done"); }, [&](float p) { progress.push_back(p); }, true);
    ASSERT_TRUE(RunUntil([&] { return !calls.empty(); }));
    ResourceManager::onSceneEntered = nullptr;
    // The hook runs before the caller's own completion callback.
    EXPECT_THAT(calls, ElementsAre("EnterScene", "done"));
    EXPECT_TRUE(manager->m_LoadedAssetBundles.count("assets/res/environments/level/town.corvel3d"));
    EXPECT_TRUE(engine->Find("Scene"));
    // Each and is_sorted both hold for an empty list, so without this check a load that reports no
    // progress would pass.
    ASSERT_FALSE(progress.empty());
    EXPECT_THAT(progress, Each(Ge(0.5f)));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(ResourceAsyncTest, AMissingLevelCallsNothing) {
    bool called = false;
    ResourceManager::onSceneEntered = [&] { called = true; };
    // The hook, the completion and the progress callback all set the same flag, so a call to any
    // of them fails the test.
    manager->LoadSceneAsync(
        "Nowhere", [&] { called = true; }, [&](float) { called = true; }, true);
    for (int i = 0; i < 20; ++i) Frame();
    ResourceManager::onSceneEntered = nullptr;
    EXPECT_FALSE(called);
    EXPECT_EQ(manager->loadingCount, 0);
}

// A damaged or hand-made manifest whose lists form a cycle.
class CyclicManifestTest : public ResourceTest {
protected:
    CyclicManifestTest() {
        using Kind = Vela::Engine::BundleAssetKind;
        // Replaces the sample before Install writes it to the sandbox. The server was filled by
        // the base constructor and keeps the sample release, so both bundles have to come from the
        // sandbox.
        release = BundleRelease({{"a.corvel3d", {{"A.txt", Kind::Text, "a"}}, {"b.corvel3d"}},
                                 {"b.corvel3d", {{"B.txt", Kind::Text, "b"}}, {"a.corvel3d"}}},
                                "a|a|A\n");
        Install();
        manager->Initialize();
    }
};

TEST_F(CyclicManifestTest, UnloadingTakesEachBundleOnce) {
    ASSERT_TRUE(manager->Load("a", nullptr, false));
    // Loading ends although a needs b and b needs a, and each is present once.
    EXPECT_EQ(Loaded(), (std::set<std::string>{"a.corvel3d", "b.corvel3d"}));
    // Following the dependencies from a leads to b and back to a; the unload has to recognise that
    // it has been there, or it would go round without end.
    manager->UnloadAssetBundle("a", false);
    EXPECT_TRUE(Loaded().empty());
}

TEST_F(ResourceTest, BuiltInTemplatesLoadedAsynchronouslyAreOneObjectPerPath) {
    // Initialize is not called in this test, so the manager reads from the package's resources
    // folder and not from bundles.
    ASSERT_TRUE(Vela::Engine::WriteFileAtomic(package / "resources/Windows/UIRoot.template.json",
                                              TemplateNamed("UIRoot")));
    std::vector<Ref<Object>> got;
    for (int i = 0; i < 2; ++i) {
        manager->LoadAsync(
            "Assets/Resources/Windows/UIRoot", nullptr, [&](Ref<Object> o) { got.push_back(o); }, false);
        // Waits for each delivery before the next request, so the second one finds the first load
        // finished and cannot simply share it.
        ASSERT_TRUE(RunUntil([&] { return got.size() == std::size_t(i + 1); }));
    }
    ASSERT_TRUE(got[0]);
    // No instance was asked for, so both callers get the very template object, not copies of it.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(manager->Load("Assets/Resources/Windows/UIRoot", nullptr, false), got[0])
        << "and synchronously";
}

}  // namespace
}  // namespace Qorvn::Testing
