// Asynchronous loads: read and parsed on workers, objects made under the per-frame budget,
// completions in request order, cancelled with their owner.

#include <gmock/gmock.h>

#include <fstream>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A scene of `count` root objects, each with a recorder tagged by its number.
std::string SceneOf(int count, const std::string& prefix = "o") {
    // Each object's name and its recorder's tag are the same text, so SceneOf(2) gives o0 and o1
    // and a journal line such as "o1.create" names its object. The prefix goes in unescaped, so it
    // must hold no quote or backslash.
    std::string json = R"({"objects": [)";
    for (int i = 0; i < count; ++i) {
        if (i) json += ",";
        json += R"({"name": ")" + prefix + std::to_string(i) + R"(", "components": [{"type": "Recorder", "fields": {"tag": ")" +
                prefix + std::to_string(i) + R"("}}]})";
    }
    return json + "]}";
}

class AsyncLoadTest : public EngineTest {
protected:
    // The base constructor has already reset Application and built the engine, so the data path
    // set here is the one the test body works with.
    AsyncLoadTest() {
        Application::SetDataPath(folder.Path());
        std::filesystem::create_directories(folder / "resources/scenes");
    }
    // The path is relative to resources. Parent folders come first because an ofstream creates a
    // file but no folder, and the temporary stream closes at the end of its statement, so the text
    // is written out before a load asks for it.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((folder / "resources" / path).parent_path());
        std::ofstream(folder / "resources" / path) << text;
    }
    // A frame after every background job so far has run: what a frame sees is then fixed.
    void Frame() {
        // Without this wait a worker's read could end before or after the step, and frame counts
        // would vary from run to run.
        engine->Workers().WaitIdle();
        engine->Step();
    }
    Vela::Testing::TempFolder folder;
};

TEST_F(AsyncLoadTest, ABigSceneSpreadsOverFramesAndAppearsWhole) {
    Write("scenes/Big.scene.json", SceneOf(200));
    // The 200 objects count twice, once when made and once when given their fields: 400 / 50 gives
    // the 8 frames expected below.
    engine->Assets().Budget() = LoadBudget{.seconds = 0, .maxObjects = 50};
    SceneObject::Create("Before");
    auto load = SceneManager::LoadSceneAsync("Big");
    ASSERT_NE(load, nullptr);

    std::vector<float> progress{load->Progress()};
    int frames = 0;
    // The cap turns a load that never ends into a failed assertion instead of a hang.
    while (!load->IsDone() && frames < 100) {
        Frame();
        ++frames;
        progress.push_back(load->Progress());
        // The frame that finishes the load skips these checks, so its callbacks stay in the
        // journal for the "o199.create" count at the end. In earlier frames TakeJournal empties
        // the journal, so each check covers just the time since the previous one.
        if (!load->IsDone()) {
            EXPECT_EQ(SceneObject::Find("o0"), nullptr) << "half-built objects are not found";
            EXPECT_THAT(TakeJournal(), ::testing::IsEmpty()) << "no callback before the scene is whole";
        }
    }
    ASSERT_TRUE(load->Succeeded()) << load->Error();
    // Objects and fields of 200 nodes at 50 a frame: at least 8 frames of making objects.
    EXPECT_GE(frames, 8);
    // Equal neighbours count as sorted, so a frame without progress passes but a step back fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(SceneObject::Find("Before"), nullptr) << "a single load replaced the old scene";
    EXPECT_EQ(engine->Roots().size(), 200u);
    EXPECT_EQ(load->Scene().name, "Big");
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Big");
    std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "o199.create"), 1);
}

TEST_F(AsyncLoadTest, CompletionsComeInRequestOrder) {
    Write("Windows/Big.template.json", SceneOf(300, "big"));
    Write("Windows/Small.template.json", R"({"name": "Small"})");
    std::vector<std::string> completed;
    auto big = engine->Assets().LoadTemplateAsync("Windows/Big.template.json");
    auto small = engine->Assets().LoadTemplateAsync("Windows/Small.template.json");
    big->OnCompleted([&](AsyncOperation&) { completed.push_back("big"); });
    small->OnCompleted([&](AsyncOperation&) { completed.push_back("small"); });
    // Both jobs have ended before the one step that reports them, so the order seen comes from the
    // requests and not from which file, 300 objects or one, was parsed first.
    Frame();
    EXPECT_THAT(completed, ElementsAre("big", "small"));
    ASSERT_TRUE(small->Succeeded());
    EXPECT_EQ(small->Asset()->Name(), "Small");
    EXPECT_EQ(big->Asset()->Nodes().size(), 300u);
}

// The load is taken by value, so the coroutine keeps its own share while suspended; `seen` is a
// reference, so its string must outlive the task. A failed load resumes the task too, which then
// stores the error.
Task AwaitTemplate(std::shared_ptr<TemplateLoad> load, std::string& seen) {
    co_await load;
    seen = load->Succeeded() ? std::string(load->Asset()->Name()) : load->Error();
}

TEST_F(AsyncLoadTest, ATaskAwaitsALoadAndABrokenFileFailsIt) {
    Write("Windows/Good.template.json", R"({"name": "Good"})");
    Write("Windows/Bad.template.json", R"({"name": "Bad", "oops": 1})");
    Ref<Recorder> host = SceneObject::Create("Host")->AddComponent<Recorder>();
    std::string good, bad;
    host->StartTask(AwaitTemplate(engine->Assets().LoadTemplateAsync("Windows/Good.template.json"), good));
    host->StartTask(AwaitTemplate(engine->Assets().LoadTemplateAsync("Windows/Bad.template.json"), bad));
    // Two tasks write to `bad`, which keeps the text of the one that resumes last. The check
    // expects the outside path, the later request; the error of Bad.template.json gets a string of
    // its own further down.
    host->StartTask(AwaitTemplate(engine->Assets().LoadTemplateAsync("../outside.template.json"), bad));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(good, "Good");
    EXPECT_THAT(bad, HasSubstr("no asset \"../outside.template.json\""));

    // A folder where the file belongs is no asset, and is never read.
    std::filesystem::create_directories(folder / "resources/Windows/Folder.template.json");
    std::string folderLoad;
    host->StartTask(AwaitTemplate(engine->Assets().LoadTemplateAsync("Windows/Folder.template.json"), folderLoad));
    EXPECT_FALSE(engine->Assets().LoadTemplate("Windows/Folder.template.json"));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_THAT(folderLoad, HasSubstr("no asset \"Windows/Folder.template.json\""));

    std::string broken;
    host->StartTask(AwaitTemplate(engine->Assets().LoadTemplateAsync("Windows/Bad.template.json"), broken));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_THAT(broken, HasSubstr("Bad.template.json: Bad: unknown key \"oops\""));
}

TEST_F(AsyncLoadTest, ADestroyedOwnerCancelsTheLoadAndWhatItMade) {
    auto asset = std::make_shared<const ObjectTemplate>(*ObjectTemplate::Parse(SceneOf(100), "hundred"));
    // With 30 of 100 objects at most in a frame, one frame leaves the load unfinished, which is
    // the state the owner must die in.
    engine->Assets().Budget() = LoadBudget{.seconds = 0, .maxObjects = 30};
    Ref<SceneObject> owner = SceneObject::Create("Owner");
    auto made = engine->Assets().InstantiateAsync(asset, {}, "(Clone)", owner);
    Frame();
    ASSERT_FALSE(made->IsDone());
    // The owner is an object too, so a count of one would mean that the load had made nothing yet.
    const size_t halfway = engine->ObjectCount();
    EXPECT_GT(halfway, 1u) << "some objects were made";

    engine->DestroyImmediate(owner);
    Frame();
    EXPECT_TRUE(made->Cancelled());
    EXPECT_EQ(made->Result(), nullptr);
    EXPECT_EQ(engine->ObjectCount(), 0u) << "everything the load made is gone";
    // A recorder notes both create and destroy, so an empty journal shows that the half-made
    // objects went without either callback.
    EXPECT_THAT(TakeJournal(), ::testing::IsEmpty()) << "nothing of it was ever created";

    // A scene load cancels the same way; the scene it replaces stays.
    Write("scenes/Hundred.scene.json", SceneOf(100));
    SceneObject::Create("Stays");
    Ref<SceneObject> sceneOwner = SceneObject::Create("SceneOwner");
    auto load = engine->Scenes().LoadAsync("Hundred", LoadSceneMode::Additive, sceneOwner);
    // This owner goes before any frame has run, so cancelling is also tried on a load that no step
    // has advanced.
    engine->DestroyImmediate(sceneOwner);
    Frame();
    EXPECT_TRUE(load->Cancelled());
    EXPECT_NE(SceneObject::Find("Stays"), nullptr);
    EXPECT_EQ(SceneObject::Find("o0"), nullptr);
}

TEST_F(AsyncLoadTest, ABrokenSceneFailsItsOperationAndChangesNothing) {
    Write("scenes/Broken.scene.json", R"({"objects": [{"nom": "x"}]})");
    SceneObject::Create("Keep");
    LogCapture capture;
    auto load = SceneManager::LoadSceneAsync("Broken");
    ASSERT_NE(load, nullptr) << "the file exists; it is read later";
    Frame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(load->Succeeded());
    EXPECT_THAT(load->Error(), HasSubstr("Broken.scene.json"));
    EXPECT_NE(SceneObject::Find("Keep"), nullptr);
    EXPECT_TRUE(capture.Contains(load->Error()));
    // A missing file is known at the request and gives null, while bad content, as above, can only
    // fail the operation once the file is read.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
}

TEST_F(AsyncLoadTest, ANewerSourceShadowsThePackage) {
    Write("scenes/Town.scene.json", R"({"objects": [{"name": "PackageTown"}]})");
    Vela::Testing::TempFolder patch;
    std::filesystem::create_directories(patch / "scenes");
    std::ofstream(patch / "scenes/Town.scene.json") << R"({"objects": [{"name": "PatchedTown"}]})";
    const std::filesystem::path patchRoot = patch.Path();
    // The engine outlives the locals of this test, so the lambda holds its own copy of the path
    // and no reference to `patch`.
    engine->Assets().AddSource(std::make_shared<FolderSource>("patch", [patchRoot] { return patchRoot; }));
    ASSERT_TRUE(SceneManager::LoadScene("Town"));
    engine->Step();
    EXPECT_NE(SceneObject::Find("PatchedTown"), nullptr);
    EXPECT_EQ(SceneObject::Find("PackageTown"), nullptr);
}

}  // namespace
}  // namespace Vela::Engine::Testing
