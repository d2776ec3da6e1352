/*
 * Runs the launch step that follows booting: it loads the root UI template, opens the log viewer,
 * drops the camera manager and removes the boot camera. Each fixture test gets its own data
 * folder, and may write a UIRoot template there before calling InitGameAndStartCheckRes. The last
 * test needs no engine and checks only that the launch manager is one object for the process.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "BootFixture.h"
#include "TempFolder.h"
#include "boot/LaunchMgr.h"
#include "engine/assets/BuiltinResources.h"
#include "engine/core/Log.h"
#include "engine/platform/LogViewer.h"

namespace Vela::Testing {
namespace {

using Scence::Launch::LaunchMgr;

class LaunchMgrTest : public BootTest {
protected:
    // The data path is set and the cache emptied before anything loads, so a template from an
    // earlier test cannot be served here. The camera is created after Boot(), because the scene
    // change removes the one from the boot scene.
    LaunchMgrTest() {
        Engine::Application::SetDataPath(folder.Path());
        Engine::BuiltinResources::ClearCache();
        Boot();
        Engine::SceneObject::Create("NewNormCamera")->AddComponent<Engine::Camera>();
    }
    // The cache outlives the test, while the folder its entries came from is deleted with the
    // fixture.
    ~LaunchMgrTest() override { Engine::BuiltinResources::ClearCache(); }

    // The path matches the resource name "Windows/UIRoot" that the launch step asks for.
    void WriteUiRoot(const std::string& json) {
        std::filesystem::create_directories(folder / "resources/Windows");
        std::ofstream(folder / "resources/Windows/UIRoot.template.json") << json;
    }
    TempFolder folder;
};

TEST_F(LaunchMgrTest, BuildsTheRootUiAndOpensTheLogViewerWithOneCircle) {
    // The template sits at 5, 5, 5 so that the check for the origin proves the launch step moved
    // it.
    WriteUiRoot(R"({"name": "UIRoot", "position": [5, 5, 5], "children": [
        {"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "DebugGUI", "children": [{"name": "Reporter", "components": [{"type": "LogViewer"}]}]}]})");
    // Creates the instance so that its absence afterwards shows the launch step cleared it.
    CameraManager::GetInstance();

    LaunchMgr::g_Ins().InitGameAndStartCheckRes();
    Engine::Ref<Engine::SceneObject> root = Engine::SceneObject::Find("UIRoot");
    ASSERT_NE(root, nullptr) << "named without the clone suffix";
    EXPECT_EQ(root->GetTransform().LocalPosition(), glm::vec3(0.0f)) << "placed at the origin";
    auto viewer = Engine::SceneObject::Find("UIRoot/DebugGUI/Reporter")->GetComponent<Engine::LogViewer>();
    EXPECT_EQ(viewer->numOfCircleToShow, 1);
    EXPECT_FALSE(CameraManager::HasInstance());
    engine->Step();
    EXPECT_EQ(Engine::SceneObject::Find("NewNormCamera"), nullptr);
}

// The template has neither a camera nor a log viewer, and the boot camera is destroyed beforehand.
// The launch step must pass over each of them and still create the root.
TEST_F(LaunchMgrTest, SkipsWhatIsAbsent) {
    WriteUiRoot(R"({"name": "UIRoot"})");
    engine->DestroyImmediate(Engine::SceneObject::Find("NewNormCamera"));
    LaunchMgr::g_Ins().InitGameAndStartCheckRes();
    EXPECT_NE(Engine::SceneObject::Find("UIRoot"), nullptr);
}

// No template is written, so loading fails. The failure is logged and must not stop the later step
// that removes the camera.
TEST_F(LaunchMgrTest, AMissingRootUiIsLoggedAndTheCameraStillGoes) {
    Engine::LogCapture capture;
    LaunchMgr::g_Ins().InitGameAndStartCheckRes();
    EXPECT_TRUE(capture.Contains("没有同步加载到资源Windows/UIRoot"));
    engine->Step();
    EXPECT_EQ(Engine::SceneObject::Find("NewNormCamera"), nullptr);
}

TEST(LaunchMgrSingleton, KeepsOneCheckStateForTheProcess) {
    LaunchMgr& first = LaunchMgr::g_Ins();
    first.v_ResInfo.v_PerVer = "1.0.3.27";
    EXPECT_EQ(&LaunchMgr::g_Ins(), &first);
    EXPECT_EQ(LaunchMgr::g_Ins().v_ResInfo.v_PerVer, "1.0.3.27");
    EXPECT_EQ(first.GetRootUiCamera(), nullptr);
    // The singleton outlives this test, so the version is cleared again for those that follow.
    first.v_ResInfo.v_PerVer.clear();
}

}  // namespace
}  // namespace Vela::Testing
