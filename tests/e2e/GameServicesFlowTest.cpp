// A whole session of the game services, with every type of the client registered: the resource
// check ends, "Client.lua" starts and logs in through the manager against a local server, its
// answer logs out, the client goes back to the update scene step by step, and the next check
// starts a fresh Lua state that runs "Client.lua" again.

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>

#include "GameServicesFixture.h"
#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "lua/LuaLooper.h"
#include "update/LaunchState.h"

namespace Vela::Testing {
namespace {

using ::testing::ElementsAre;

class GameServicesFlowTest : public GameServicesTest {
protected:
    GameServicesFlowTest() {
        Engine::Application::SetSandboxPath(sandbox.Path());
        engine->Scenes().Register("ResUpdate", [this] { ++updateSceneLoads; });
        // As the launch manager does: the root UI comes with the game's start.
        Qorvn::GameManager::InitGameAndStartCheckRes = [] { Engine::SceneObject::Create("UIRoot"); };
        Engine::Engine::Instance().DontDestroyOnLoad(host);
    }
    ~GameServicesFlowTest() override {
        Qorvn::GameManager::InitGameAndStartCheckRes = nullptr;
        auto& launch = Scence::Launch::LaunchState::Get();
        launch.info.v_SetUpdateVal_Tips_Lock = false;
        launch.info.v_IsDownLoadingFullRes = false;
        launch.info.ResetData();
    }
    void Frame() {
        engine->Web().WaitForActivity(std::chrono::milliseconds(20));
        engine->Step();
    }

    TempFolder sandbox;
    int updateSceneLoads = 0;
};

TEST_F(GameServicesFlowTest, LoginLogoutAndTheNextCheckRunClientLuaInAFreshState) {
    std::atomic<int> logins{0};
    server.SetHandler("/login", [&](const RequestInfo&) {
        Reply reply;
        reply.body = "token-" + std::to_string(++logins);
        return reply;
    });
    WriteScript("Client.lua",
                "Starts = (Starts or 0) + 1\n"
                "function Start()\n"
                "  InitializedAtStart = tostring(GameManager.Initialize)\n"
                "  local gm = LuaHelper.GetGameManager()\n"
                "  gm:LoginServerCheck('" +
                    server.Url("login?sign=") +
                    "', 'abc', function(body)\n"
                    "    Answer = body\n"
                    "    gm:BackLoginView()\n"
                    "  end)\n"
                    "end\n");
    auto& launch = Scence::Launch::LaunchState::Get();
    launch.info.v_SetUpdateVal_Tips_Lock = true;
    launch.info.v_IsDownLoadingFullRes = true;
    launch.info.v_NeedDownFiles = std::vector<std::string>{"a.corvel3d"};
    launch.info.v_NeedDownSize = 100;

    game->OnResourceInited();
    EXPECT_TRUE(Qorvn::GameManager::Initialize);
    ASSERT_TRUE(lua->IsLuaRun());
    EXPECT_EQ(Eval("Starts"), "1");
    EXPECT_EQ(Eval("InitializedAtStart"), "false") << "set once the scripts have started";
    ASSERT_TRUE(Engine::SceneObject::Find("UIRoot"));

    // The answer's callback logs out in the frame the answer arrives.
    for (int i = 0; i < 2000 && Engine::SceneObject::Find("UIRoot"); ++i) Frame();
    ASSERT_EQ(logins, 1);
    EXPECT_EQ(server.LastRequest("/login")->query, "sign=" + Md5Of("abc"));
    EXPECT_FALSE(Engine::SceneObject::Find("UIRoot")) << "the root UI goes at once";
    EXPECT_FALSE(launch.info.v_SetUpdateVal_Tips_Lock);
    EXPECT_FALSE(launch.info.v_IsDownLoadingFullRes);
    EXPECT_FALSE(launch.info.v_NeedDownFiles.has_value())
        << "no full list in the sandbox: the check data is reset";
    EXPECT_EQ(launch.info.v_NeedDownSize, 0);

    // One step per frame: the connection, then the scripts, then memory, then the update scene.
    EXPECT_TRUE(lua->IsLuaRun()) << "the scripts close one frame after the connection";
    engine->Step();
    EXPECT_FALSE(lua->IsLuaRun());
    EXPECT_FALSE(host->GetComponent<Qorvn::LuaLooper>());
    EXPECT_EQ(updateSceneLoads, 0);
    for (int i = 0; i < 5 && updateSceneLoads == 0; ++i) engine->Step();
    EXPECT_EQ(updateSceneLoads, 1);
    EXPECT_TRUE(game) << "the manager survives the scene load";
    EXPECT_TRUE(Qorvn::GameManager::Initialize) << "stays true after the first start";

    // The update scene's check ends in the same call; "Client.lua" starts over in a new state.
    game->OnResourceInited();
    ASSERT_TRUE(lua->IsLuaRun());
    EXPECT_EQ(Eval("Starts"), "1") << "a fresh state, not the old one";
    EXPECT_EQ(Eval("Answer"), "nil");
    EXPECT_EQ(Eval("InitializedAtStart"), "true");
    for (int i = 0; i < 2000 && logins < 2; ++i) Frame();
    EXPECT_EQ(logins, 2);
}

TEST_F(GameServicesFlowTest, WithAFullListInTheSandboxTheCheckDataIsKept) {
    std::ofstream(sandbox / "full.txt") << "x";
    auto& launch = Scence::Launch::LaunchState::Get();
    launch.info.v_NeedDownFiles = std::vector<std::string>{"a.corvel3d"};
    launch.info.v_SetUpdateVal_Tips_Lock = true;
    game->BackLoginView();
    EXPECT_TRUE(launch.info.v_NeedDownFiles.has_value());
    EXPECT_FALSE(launch.info.v_SetUpdateVal_Tips_Lock);
    engine->StepFrames(6);
    EXPECT_EQ(updateSceneLoads, 1);
}

TEST_F(GameServicesFlowTest, TheManagerKeepsTheScreenAwakeInFullScreen) {
    EXPECT_EQ(Engine::Screen::SleepTimeout(), Engine::Screen::kNeverSleep);
    EXPECT_TRUE(Engine::Screen::FullScreen());
}

}  // namespace
}  // namespace Vela::Testing
