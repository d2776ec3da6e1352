/*
 * Loads scenes by name through SceneManager and checks which root objects are left. Some scenes
 * are registered functions, others are JSON files written into a temporary data folder. An
 * accepted load takes effect only when the engine steps, so a test steps before it expects new
 * roots. The Recorder components keep a journal of their callbacks, which shows what was destroyed
 * and in what order a loaded object came to life.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SceneTest : public EngineTest {
protected:
    // The folder member is built before this body runs, so its path already exists here. "Empty"
    // creates nothing, so a single load of it leaves only what survives loads.
    SceneTest() {
        Application::SetDataPath(folder.Path());
        std::filesystem::create_directories(folder / "resources/scenes");
        engine->Scenes().Register("Empty", [] {});
        engine->Scenes().Register("Arena", [] { SceneObject::Create("Arena"); });
    }
    void WriteScene(const std::string& name, const std::string& json) {
        // The stream is a temporary: it closes at the end of the statement, so the file is
        // complete before a load reads it.
        std::ofstream(folder / ("resources/scenes/" + name + ".scene.json")) << json;
    }
    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (const Ref<SceneObject>& root : engine->Roots()) names.push_back(root->Name());
        return names;
    }
    Vela::Testing::TempFolder folder;
};

TEST_F(SceneTest, ASingleLoadReplacesEverythingButWhatSurvivesLoads) {
    Ref<SceneObject> manager = SceneObject::Create("GameManager");
    manager->AddComponent<Recorder>();
    Ref<SceneObject> child = SceneObject::Create("Child", manager);
    engine->DontDestroyOnLoad(child);  // marks its root
    // The tag tells the two Recorders apart in the journal: "scenery.destroy" must appear, while
    // "r.destroy", from the untagged one on GameManager, must not.
    SceneObject::Create("Scenery")->AddComponent<Recorder>()->tag = "scenery";
    engine->Step();
    TakeJournal();

    ASSERT_TRUE(SceneManager::LoadScene("Arena"));
    EXPECT_THAT(RootNames(), ElementsAre("GameManager", "Scenery")) << "the load happens at the end of the frame";
    engine->Step();
    EXPECT_THAT(RootNames(), ElementsAre("GameManager", "Arena"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Arena");
    EXPECT_TRUE(engine->SurvivesSceneLoads(*child));
    std::vector<std::string> journal = TakeJournal();
    EXPECT_THAT(journal, ::testing::Contains("scenery.destroy"));
    EXPECT_THAT(journal, ::testing::Not(::testing::Contains("r.destroy")));

    // A second load shows that the mark lasts: GameManager stays again, and Arena, which has no
    // mark, goes.
    ASSERT_TRUE(SceneManager::LoadScene("Empty"));
    engine->Step();
    EXPECT_THAT(RootNames(), ElementsAre("GameManager"));
}

TEST_F(SceneTest, AnAdditiveLoadKeepsTheLoadedScenes) {
    SceneManager::LoadScene("Arena");
    engine->Step();
    WriteScene("Shop", R"({"objects": [{"name": "Counter"}]})");
    auto operation = SceneManager::LoadSceneAsync("Shop", LoadSceneMode::Additive);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone());
    // The file is read off the main thread. Without this wait the step could come before that work
    // ends, and the operation might not be done yet.
    engine->Workers().WaitIdle();
    engine->Step();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_THAT(RootNames(), ElementsAre("Arena", "Counter"));
    EXPECT_EQ(engine->Scenes().Loaded().size(), 2u);
}

TEST_F(SceneTest, LoadsSceneFilesFromTheBuiltInResources) {
    WriteScene("Town", R"({"objects": [{"name": "Square", "components": [{"type": "Recorder", "fields": {"tag": "square"}}]}]})");
    SceneManager::LoadScene("Town");
    engine->Step();
    EXPECT_THAT(RootNames(), ElementsAre("Square"));
    // The load came at the end of the previous frame, so start, update and late need this second
    // one.
    engine->Step();
    EXPECT_THAT(TakeJournal(), ElementsAre("square.create", "square.enable", "square.start", "square.update", "square.late"));
}

TEST_F(SceneTest, AMissingOrBrokenSceneIsAnErrorAndChangesNothing) {
    SceneObject::Create("Keep");
    WriteScene("Broken", R"({"objects": [{"nom": "x"}]})");
    // A real scene file outside the scenes folder, so only the refusal of the name keeps it out.
    std::ofstream(folder / "resources/secrets.scene.json") << R"({"objects": [{"name": "Leaked"}]})";
    // Capturing starts before the loads because each refusal is logged during the call, and one
    // error per name is expected.
    LogCapture capture;
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_FALSE(SceneManager::LoadScene("Broken"));
    EXPECT_FALSE(SceneManager::LoadScene("../secrets"));
    engine->Step();
    EXPECT_THAT(RootNames(), ElementsAre("Keep"));
    std::vector<std::string> errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("Nowhere"));
    EXPECT_THAT(errors[1], HasSubstr("Broken.scene.json"));
}

TEST_F(SceneTest, LoadedListenersHearEveryLoad) {
    std::vector<std::string> heard;
    int id = engine->Scenes().AddLoadedListener([&](const SceneInfo& scene, LoadSceneMode) { heard.push_back(scene.name); });
    SceneManager::LoadScene("Arena");
    engine->Step();
    SceneManager::LoadScene("Arena");
    engine->Step();
    // Removed before the last load, so "Empty" must not be heard. Loading Arena over itself still
    // counts as a load, hence two entries.
    engine->Scenes().RemoveLoadedListener(id);
    SceneManager::LoadScene("Empty");
    engine->Step();
    EXPECT_THAT(heard, ElementsAre("Arena", "Arena"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
