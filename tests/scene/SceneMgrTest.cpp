// Scene entry: a level loaded through the scene manager is batched and its effects pause while no
// camera sees them, frame by frame as the camera turns.

#include <gmock/gmock.h>

#include <filesystem>

#include "SceneFixture.h"
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "scene/SceneMgr.h"
#include "scene/VisibleOrInvisible.h"

namespace Vela::Testing {
namespace {

class SceneMgrTest : public SceneFixture {
protected:
    // Points the engine's data path at a temporary folder and puts a copy of the level there, so
    // the load by name in LoadLevel finds it.
    SceneMgrTest() {
        Engine::Application::SetDataPath(folder.Path());
        std::filesystem::create_directories(folder / "resources/scenes");
        std::filesystem::copy_file(
            std::filesystem::path(VELA_SOURCE_DIR) / "tests/scene/fixtures/Level.scene.json",
            folder / "resources/scenes/Level.scene.json");
    }
    // The flags are static and outlive the fixture. Without this reset, a test that turns one off
    // would change how later tests enter a scene.
    ~SceneMgrTest() override {
        SceneMgr::combineSingle = SceneMgr::runtimeCombineMech = SceneMgr::outStopEffect = true;
    }

    // Loads the level as the resource manager does: scene entry once it is in place, before the
    // caller hears of it.
    void LoadLevel() {
        auto load = Engine::SceneManager::LoadSceneAsync("Level");
        ASSERT_NE(load, nullptr);
        bool entered = false;
        // The flag is set only after a successful load and scene entry. A failed load therefore
        // leaves it false, the loop below runs out, and the assertion prints the load's error.
        load->OnCompleted([&](Engine::AsyncOperation&) {
            if (!load->Succeeded()) return;
            SceneMgr::EnterScene();
            entered = true;
        });
        for (int frame = 0; frame < 20 && !entered; ++frame) {
            // Waiting for the workers before each step keeps the limit of 20 frames independent of
            // how fast the background work runs.
            engine->Workers().WaitIdle();
            engine->Step();
        }
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // after it.
        ASSERT_TRUE(entered) << load->Error();
        levelCamera = engine->Find("Main Camera");
        ASSERT_TRUE(levelCamera);
    }
    // The system of a child of "Effect", active or not.
    Ref<ParticleSystem> System(std::string_view name) const {
        // Goes through the roots and uses FindChild, which also reaches inactive children such as
        // Embers. The result is an empty reference if no root named "Effect" has a child of that
        // name.
        for (const Ref<SceneObject>& root : engine->Roots())
            if (root->Name() == "Effect")
                if (Ref<SceneObject> object = root->FindChild(name))
                    return object->GetComponent<ParticleSystem>();
        return {};
    }
    // The path must lead to an object with a MeshRenderer, since both lookups are dereferenced
    // directly. The inactive RockFar is looked up through FindChild instead.
    static bool Batched(const char* path) {
        return Engine::SceneObject::Find(path)->GetComponent<MeshRenderer>()->IsPartOfStaticBatch();
    }

    TempFolder folder;
    Ref<SceneObject> levelCamera;
};

TEST_F(SceneMgrTest, EffectsPlayWhileSeenAndPauseWhileTheCameraLooksAway) {
    LoadLevel();
    Ref<ParticleSystem> fire = System("Fire"), smoke = System("Smoke");
    Ref<ParticleSystem> embers = System("Embers");
    ASSERT_TRUE(fire && smoke && embers);
    // Scene entry must have given each effect a controller, and the controller must hold the
    // particle system of its own object.
    for (const auto& system : {fire, smoke, embers}) {
        auto controller = system->Owner().GetComponent<VisibleOrInvisible>();
        ASSERT_TRUE(controller) << system->Owner().Name() << ", inactive ones included";
        EXPECT_EQ(controller->ps, system);
    }

    // The first visibility pass after entry happens in this step, and the controllers act on its
    // verdict within the same frame.
    engine->Step();
    EXPECT_TRUE(fire->IsPlaying());
    EXPECT_TRUE(smoke->IsPaused()) << "out of sight from the start";
    // Times and counts taken while a system is paused are compared exactly later, because a paused
    // system adds nothing to them, not even a rounding error.
    const double smokeTime = smoke->Time();
    engine->StepFrames(30);
    EXPECT_EQ(smoke->Time(), smokeTime);
    EXPECT_GT(fire->ParticleCount(), 0);

    // Half a turn swaps the two effects: Smoke lay behind the camera and comes into view, while
    // Fire leaves it.
    levelCamera->GetTransform().SetEulerAngles({0, 180, 0});
    engine->Step();
    EXPECT_TRUE(fire->IsPaused());
    EXPECT_TRUE(smoke->IsPlaying());
    const double fireTime = fire->Time();
    const int fireParticles = fire->ParticleCount();
    engine->StepFrames(30);
    EXPECT_EQ(fire->Time(), fireTime);
    EXPECT_EQ(fire->ParticleCount(), fireParticles);
    EXPECT_GT(smoke->Time(), smokeTime);

    levelCamera->GetTransform().SetEulerAngles({0, 0, 0});
    engine->Step();
    EXPECT_TRUE(fire->IsPlaying());
    engine->Step();  // the pass comes after the updates: the resumed system moves from the next frame on
    EXPECT_NEAR(fire->Time(), fireTime + 1.0 / 60, 1e-9) << "resumed where it paused";
    EXPECT_TRUE(smoke->IsPaused());

    // Embers got its controller while inactive. It is judged in the first frame after activation
    // and, being in view, keeps playing.
    embers->Owner().SetActive(true);
    engine->Step();
    EXPECT_TRUE(embers->IsPlaying()) << "activated in sight";
    // The camera faces +z again, so a position 50 units along -z is behind it and the next pass
    // pauses the effect.
    embers->Owner().GetTransform().SetPosition({0, 0, -50});
    engine->Step();
    EXPECT_TRUE(embers->IsPaused());
}

TEST_F(SceneMgrTest, TheLevelsSceneIsBatchedAtEntryAsTheFlagsSay) {
    struct Case {
        bool runtimeCombineMech, combineSingle;
        bool rocks, tree;
    };
    // With runtimeCombineMech on, combineSingle decides whether the tree joins the rocks in being
    // batched. With it off nothing is batched, even though combineSingle is on in that case.
    for (Case c :
         {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "runtimeCombineMech " << c.runtimeCombineMech << ", combineSingle "
                                        << c.combineSingle);
        // Both flags have to be set before LoadLevel, which runs the scene entry that reads them.
        SceneMgr::runtimeCombineMech = c.runtimeCombineMech;
        SceneMgr::combineSingle = c.combineSingle;
        LoadLevel();
        EXPECT_EQ(Batched("Scene/RockNear"), c.rocks);
        Ref<SceneObject> far = SceneObject::Find("Scene")->FindChild("RockFar");
        EXPECT_EQ(far->GetComponent<MeshRenderer>()->IsPartOfStaticBatch(), c.rocks)
            << "inactive, batched too";
        EXPECT_EQ(Batched("Scene/Tree"), c.tree);
    }
}

TEST_F(SceneMgrTest, EnteringTwiceAddsNothingAndOutStopEffectOffLeavesEffectsAlone) {
    LoadLevel();
    // A second entry must find the renderers already batched and the controllers already in place,
    // so neither the number of batches nor the number of controllers on Fire may grow.
    const auto batches = engine->Rendering().Batches().size();
    SceneMgr::EnterScene();
    EXPECT_EQ(engine->Rendering().Batches().size(), batches);
    EXPECT_EQ(System("Fire")->Owner().GetComponents<VisibleOrInvisible>().size(), 1u);

    // The level is loaded afresh with the flag off. Without a controller, nothing pauses Smoke
    // when it is out of sight.
    SceneMgr::outStopEffect = false;
    LoadLevel();
    EXPECT_FALSE(System("Fire")->Owner().GetComponent<VisibleOrInvisible>());
    engine->StepFrames(5);
    EXPECT_TRUE(System("Smoke")->IsPlaying()) << "unseen, and still playing";
}

TEST_F(SceneMgrTest, ASceneWithoutEffectOrSceneObjectsGetsNothingAndNoError) {
    Engine::LogCapture capture;
    // The two rocks share a material and Sparks is a complete effect, so both would qualify for
    // preparation. They are left alone because their root is called neither "Scene" nor "Effect".
    Ref<SceneObject> world = SceneObject::Create("World");
    Ref<SceneObject> sparks = MakeEffect("Sparks", {0, 0, 10}, world);
    MakeMesh("Rock", "Assets/Materials/rock.mat", 10, world);
    MakeMesh("Rock2", "Assets/Materials/rock.mat", 10, world);
    SceneMgr::EnterScene();
    engine->StepFrames(3);
    EXPECT_FALSE(sparks->GetComponent<VisibleOrInvisible>());
    EXPECT_TRUE(engine->Rendering().Batches().empty());
    EXPECT_TRUE(capture.Messages(Engine::LogLevel::Error).empty());
    EXPECT_TRUE(capture.Messages(Engine::LogLevel::Warning).empty());
}

TEST_F(SceneMgrTest, AControllerAddedToAJudgedEffectMatchesItAtOnce) {
    Ref<SceneObject> effects = SceneObject::Create("Effect");
    Ref<SceneObject> behind = MakeEffect("Behind", {0, 0, -10}, effects);
    // The effect is judged out of sight before it has a controller. Hooks go out only when the
    // state changes, so the controller added below cannot count on another one and has to take up
    // the known state itself.
    engine->StepFrames(2);
    ASSERT_TRUE(behind->GetComponent<Engine::ParticleSystemRenderer>()->VisibilityKnown());
    SceneMgr::StopEffectOnOut(effects);
    engine->Step();
    EXPECT_TRUE(behind->GetComponent<ParticleSystem>()->IsPaused());

    auto controller = behind->GetComponent<VisibleOrInvisible>();
    controller->SetEnabled(false);
    // The turn brings the effect into view, which would resume it if the controller were enabled.
    TurnCamera(180);
    engine->Step();
    EXPECT_TRUE(behind->GetComponent<ParticleSystem>()->IsPaused()) << "a disabled controller leaves it be";
}

TEST_F(SceneMgrTest, AnEffectSeenThroughAnyOfItsRenderersKeepsPlaying) {
    Ref<SceneObject> effects = SceneObject::Create("Effect");
    Ref<SceneObject> sparks = MakeEffect("Sparks", {0, 0, 10}, effects);
    // A second renderer on the effect, reaching 20 units behind the camera.
    sparks->AddComponent<MeshRenderer>()->boundsCenter = {0, 0, -30};
    SceneMgr::StopEffectOnOut(effects);
    engine->StepFrames(3);
    Ref<ParticleSystem> system = sparks->GetComponent<ParticleSystem>();
    EXPECT_TRUE(system->IsPlaying()) << "its particles are in view";
    // The particle renderer at z = 10 is now behind the camera, while the bounds of the second
    // one, centred at 10 - 30 = -20, are in front. One visible renderer is enough to keep the
    // effect playing.
    TurnCamera(180);
    engine->StepFrames(2);
    EXPECT_TRUE(system->IsPlaying()) << "now the other renderer is in view";
    // The camera now looks along x, and both bounds lie on the z axis, off to its sides.
    TurnCamera(90);
    engine->StepFrames(2);
    EXPECT_TRUE(system->IsPaused()) << "neither is";
}

}  // namespace
}  // namespace Vela::Testing
