// The desktop's simulated store SDK end to end: scripts call the manager, the answer comes back
// frames later through PlatformCallBack into "LoginCtrl", as the phone's would; and its answers file.

#include <gmock/gmock.h>

#include <fstream>

#include "SdkFixture.h"
#include "engine/core/Engine.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {
namespace {

using Sdk::SimulatedSdkAnswers;
using Sdk::SimulatedStoreSdk;
using ::testing::HasSubstr;

// Lets a test swap the simulated phone under a running manager and count the frames until the
// scripts have been called.
class SimulatedStoreSdkTest : public SdkTest {
protected:
    void UsePhone(const std::string& answersJson) {
        auto answers = SimulatedSdkAnswers::Parse(answersJson);
        // A failed assertion leaves only this helper, not the test that called it; the old phone
        // then stays in use.
        ASSERT_TRUE(answers) << answers.Error();
        phone = std::make_unique<SimulatedStoreSdk>(*answers);
        // The bridge still points at the phone just destroyed, so the new one has to be installed
        // before the manager makes another call.
        Sdk::PhoneBridge::Install(phone.get());
    }
    // Steps until "LoginCtrl" was called `calls` (comma-separated) or `frames` frames passed; the
    // frames it took.
    int StepUntilCalls(const std::string& calls, int frames = 30) {
        // Counts from 1 and looks after each step, so an answer in the first frame gives 1. The
        // whole list must be equal: a wrong or additional call never matches, and the result is
        // -1.
        for (int i = 1; i <= frames; ++i) {
            engine->Step();
            if (LoginCtrlCalls() == calls) return i;
        }
        return -1;
    }
};

// A login the way the scripts do it: initialise, log in once the SDK is ready, then switch
// account, log in again, pay and log out.
TEST_F(SimulatedStoreSdkTest, ScriptsLogInThroughTheSimulatedSdk) {
    // The script wraps the recording function, so the call is still noted and the login starts
    // from inside the answer to Init, as soon as the SDK is ready.
    ASSERT_TRUE(Run(R"(
        sdk = LuaHelper.GetSDKManager()
        local record = LoginCtrl.FunInitSuccess
        LoginCtrl.FunInitSuccess = function() record(); sdk:Login() end
        sdk:Init()
    )")) << lastError;
    EXPECT_EQ(LoginCtrlCalls(), "") << "the answer comes later";
    // Three frames is the default delay.
    EXPECT_EQ(StepUntilCalls("FunInitSuccess"), 3);
    EXPECT_TRUE(sdk->isInitSuccess);
    EXPECT_EQ(sdk->GameId, "1001");
    EXPECT_EQ(sdk->PartnerId, "1");
    EXPECT_EQ(sdk->ChannelId, "1");
    // The login was requested in the frame that delivered the first answer, so its own three
    // frames count from there, the sixth frame overall.
    EXPECT_EQ(StepUntilCalls("FunInitSuccess,FunLoginSuccess"), 3);
    EXPECT_TRUE(sdk->isLogin);
    EXPECT_EQ(sdk->UseId, "100001");
    EXPECT_EQ(sdk->Token, "simulated-login-token");
    EXPECT_EQ(sdk->Account, "player1");

    // The list grows with each call; emptying it keeps the expected texts below short.
    ForgetLoginCtrlCalls();
    sdk->SwitchAccount();
    EXPECT_EQ(StepUntilCalls("FunSwitchAccountSuccess"), 3);
    // Switching stores the other account but clears the login flag, so a new login is needed.
    EXPECT_FALSE(sdk->isLogin);
    EXPECT_EQ(sdk->Account, "player2");
    sdk->Relogin();
    EXPECT_EQ(StepUntilCalls("FunSwitchAccountSuccess,FunLoginSuccess"), 3);
    EXPECT_TRUE(sdk->isLogin);
    // The login answer carries its own account, so logging in again goes back from "player2" to
    // "player1".
    EXPECT_EQ(sdk->Account, "player1");

    Engine::LogCapture log;
    // Both requests are made in the same frame and answered after the same delay. A payment calls
    // no "LoginCtrl" function, so its success shows in the log alone, while the logout adds
    // FunLoginOut to the list.
    sdk->Pay("{\"item\":1}");
    sdk->LogOut();
    EXPECT_EQ(StepUntilCalls("FunSwitchAccountSuccess,FunLoginSuccess,FunLoginOut"), 3);
    EXPECT_FALSE(sdk->isLogin);
    EXPECT_TRUE(log.Contains("支付成功"));
    EXPECT_THAT(phone->Calls(), ::testing::Contains(Sdk::PhoneBridge::Call{"Pay", "{\"item\":1}"}));
}

TEST_F(SimulatedStoreSdkTest, TheAnswersFileDecidesWhatTheSdkSays) {
    // An answers file, the request made with it, and what the scripts, the log and the manager
    // must show afterwards.
    struct Case {
        std::string answers;
        std::function<void(SDKManager&)> call;
        std::string calls;
        std::string logged;  // a line the answer logs
        std::function<void(SDKManager&)> check;
    };
    auto nothing = [](SDKManager&) {};
    // A file names just the keys that differ, and the others keep their defaults. With a service
    // flag configured, one login brings two answers, the login and then the flag. Failed logouts
    // and both payment results call no script function, so their list is empty.
    const Case cases[] = {
        {R"({"init": {"succeeds": false}})", [](SDKManager& m) { m.Init(); }, "FunInitFailure", "SDK初始化失败",
         [](SDKManager& m) { EXPECT_FALSE(m.isInitSuccess); }},
        {R"({"init": {"gameId": "77", "partnerId": "88"}, "channelType": 42})", [](SDKManager& m) { m.Init(); },
         "FunInitSuccess", "ChannelType = 42",
         [](SDKManager& m) {
             EXPECT_EQ(m.GameId, "77");
             EXPECT_EQ(m.PartnerId, "88");
             EXPECT_EQ(m.ChannelId, "42");
         }},
        {R"({"login": {"succeeds": false}})", [](SDKManager& m) { m.Login(); }, "FunLoginFailure", "登录失败",
         [](SDKManager& m) { EXPECT_FALSE(m.isLogin); }},
        {R"({"login": {"userId": "u-9", "token": "t-9", "account": ""}})", [](SDKManager& m) { m.Login(); },
         "FunLoginSuccess", "登录成功 Account ==  || Account.Equals(string.Empty) Account = u-9",
         [](SDKManager& m) {
             // An empty account in the file reaches the manager as an empty account, which then
             // falls back to the user id.
             EXPECT_EQ(m.Account, "u-9");
             EXPECT_EQ(m.Token, "t-9");
         }},
        {R"({"serviceFlag": "1"})", [](SDKManager& m) { m.Login(); }, "FunLoginSuccess,FunServiceflag", "登录成功",
         [](SDKManager& m) { EXPECT_EQ(m.ServiceFlag, "1"); }},
        {R"({"switchAccount": {"succeeds": false}})", [](SDKManager& m) { m.SwitchAccount(); },
         "FunSwitchAccountFailure", "切换账号失败", nothing},
        {R"({"switchAccount": {"userId": "s", "token": "st", "account": "sa"}})",
         [](SDKManager& m) { m.SwitchAccount(); }, "FunSwitchAccountSuccess", "切换账号成功",
         [](SDKManager& m) { EXPECT_EQ(m.UseId + m.Token + m.Account, "sstsa"); }},
        {R"({"logout": {"succeeds": false}})", [](SDKManager& m) { m.LogOut(); }, "", "退出登录失败", nothing},
        {R"({"pay": {"succeeds": false}})", [](SDKManager& m) { m.Pay("x"); }, "", "支付失败", nothing},
        {R"({"quit": false})", [](SDKManager& m) { EXPECT_FALSE(m.Quit()); }, "", "SDKManager Quit()", nothing},
        {R"({})", [](SDKManager& m) { EXPECT_TRUE(m.Quit()); }, "", "SDKManager Quit()", nothing},
    };
    for (const Case& c : cases) {
        // The phone changes but the manager stays, so its fields carry over from case to case. A
        // check should look at values that its own case sets.
        UsePhone(c.answers);
        ForgetLoginCtrlCalls();
        Engine::LogCapture log;
        c.call(*sdk);
        // None of these files changes the delay, so the default number of frames is exactly
        // enough; a later answer would be missed.
        engine->StepFrames(SimulatedSdkAnswers{}.delayFrames);
        EXPECT_EQ(LoginCtrlCalls(), c.calls) << c.answers;
        EXPECT_TRUE(log.Contains(c.logged)) << c.answers;
        // In the switch case the user id "s", the token "st" and the account "sa" are joined to
        // "sstsa", so one comparison covers all three.
        c.check(*sdk);
    }
}

TEST_F(SimulatedStoreSdkTest, AnAnswerComesTheConfiguredNumberOfFramesLater) {
    // Starts at the shortest delay the file allows and stays well below the 30 frames that
    // StepUntilCalls waits. An answer that is early or late gives a different number.
    for (int frames : {1, 3, 7}) {
        UsePhone(R"({"delayFrames": )" + std::to_string(frames) + "}");
        ForgetLoginCtrlCalls();
        sdk->Login();
        EXPECT_EQ(StepUntilCalls("FunLoginSuccess"), frames);
    }
}

// The phone's answers go to the manager on the host; when it is gone they have nowhere to go.
TEST_F(SimulatedStoreSdkTest, AnAnswerForAManagerThatIsGoneIsDropped) {
    sdk->Login();
    // The login is already waiting for its answer when the manager disappears.
    engine->DestroyImmediate(sdk);
    Engine::LogCapture log;
    // Five frames is more than the default delay of three, so the answer has come due by then.
    engine->StepFrames(5);
    EXPECT_TRUE(log.Contains("simulated store SDK: no SDKManager on the manager host; an answer was dropped"));
    EXPECT_EQ(LoginCtrlCalls(), "");

    // An answer of a simulated SDK that was replaced is dropped silently.
    sdk = AppFacade::Instance().AddManager<SDKManager>(ManagerName::SDK);
    // This time a manager is present to receive the answer, so an empty list means that the
    // replaced phone did not deliver it.
    sdk->Login();
    UsePhone("{}");
    engine->StepFrames(5);
    EXPECT_EQ(LoginCtrlCalls(), "");
}

TEST_F(SimulatedStoreSdkTest, UnknownMethodsAreKeptAndAnsweredWithNothing) {
    // Neither method has a simulated answer. They are still recorded with their data and in order,
    // which a test can rely on to see what was requested.
    sdk->CallPlatformMethod("CheckUpdateStart", "");
    sdk->CheckSelfPermission();
    engine->StepFrames(5);
    EXPECT_EQ(LoginCtrlCalls(), "");
    EXPECT_THAT(phone->Calls(), ::testing::ElementsAre(Sdk::PhoneBridge::Call{"CheckUpdateStart", ""},
                                                       Sdk::PhoneBridge::Call{"checkSelfPermission", ""}));
}

TEST(SimulatedSdkAnswersTest, TheDefaultsAndAFullFile) {
    auto defaults = SimulatedSdkAnswers::Parse("{}");
    ASSERT_TRUE(defaults) << defaults.Error();
    EXPECT_EQ(defaults->delayFrames, 3);
    // Without the key the flag is unset and no flag answer is configured. An empty string in the
    // file is different: it counts as set, as the full file below shows.
    EXPECT_FALSE(defaults->serviceFlag);
    // Uses the limits: 600 is the longest delay allowed and -2147483648 the smallest 32-bit
    // number.
    auto full = SimulatedSdkAnswers::Parse(R"({
        "delayFrames": 600, "channelType": -2147483648,
        "init": {"succeeds": true, "gameId": "g", "partnerId": "p"},
        "login": {"succeeds": true, "userId": "u", "token": "t", "account": "帐号"},
        "switchAccount": {"succeeds": false, "userId": "u2", "token": "t2", "account": "a2"},
        "logout": {"succeeds": false}, "pay": {"succeeds": true}, "serviceFlag": "", "quit": false})");
    ASSERT_TRUE(full) << full.Error();
    EXPECT_EQ(full->delayFrames, 600);
    EXPECT_EQ(full->channelType, -2147483648);
    EXPECT_EQ(full->login.account, "帐号");
    // The file's "switchAccount" section is split in two, the account into switchTo and the
    // outcome into switchSucceeds. The account is read even when the switch is set to fail.
    EXPECT_EQ(full->switchTo.userId, "u2");
    EXPECT_FALSE(full->switchSucceeds);
    EXPECT_FALSE(full->logoutSucceeds);
    EXPECT_EQ(full->serviceFlag, std::optional<std::string>(""));
    EXPECT_FALSE(full->quit);
}

TEST(SimulatedSdkAnswersTest, ABadFileIsRefusedWithItsKeyAndReason) {
    // Numbers are tested just past their limits: 0 and 601 frames, one beyond either end of the
    // 32-bit range, and a token of 1025 bytes against 1024 allowed. 1e2 equals 100 but is not
    // written as a whole number, so it is refused. Keys are case-sensitive and belong to their
    // section: "userId" is valid under "login" but not under "logout". Control characters in an
    // unknown key appear escaped in the message.
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a JSON object"},
        {"[]", "not a JSON object"},
        {R"({"delayFrames": 3)", "not a JSON object"},
        {R"({"delayframes": 3})", "unknown key \"delayframes\""},
        {R"({"delayFrames": 0})", "delayFrames: expected a whole number from 1 to 600"},
        {R"({"delayFrames": 601})", "delayFrames: expected a whole number from 1 to 600"},
        {R"({"delayFrames": 2.5})", "delayFrames: expected a whole number"},
        {R"({"delayFrames": 1e2})", "delayFrames: expected a whole number"},
        {R"({"delayFrames": "3"})", "delayFrames: expected a whole number"},
        {R"({"delayFrames": 18446744073709551615})", "delayFrames: expected a whole number"},
        {R"({"channelType": 2147483648})", "channelType: expected a whole number"},
        {R"({"channelType": -2147483649})", "channelType: expected a whole number"},
        {R"({"login": []})", "login: expected an object"},
        {R"({"login": {"succeeds": "yes"}})", "login.succeeds: expected true or false"},
        {R"({"login": {"userid": "u"}})", "login: unknown key \"userid\""},
        {R"({"logout": {"userId": "u"}})", "logout: unknown key \"userId\""},
        {R"({"init": {"token": "t"}})", "init: unknown key \"token\""},
        {R"({"login": {"token": 5}})", "login.token: expected a string"},
        {R"({"login": {"token": ")" + std::string(1025, 'x') + "\"}}", "login.token: longer than 1024 bytes"},
        {R"({"serviceFlag": 1})", "serviceFlag: expected a string"},
        {R"({"quit": 1})", "quit: expected true or false"},
        {"{\"login\": {\"account\": \"\xff\"}}", "not a JSON object"},
        {R"({"x\n\u001b": 1})", "unknown key \"x\\n\\x1b\""},
        {std::string(SimulatedSdkAnswers::kMaxFileBytes + 1, ' '), "larger than 65536 bytes"},
    };
    for (const auto& [json, message] : cases) {
        auto answers = SimulatedSdkAnswers::Parse(json);
        // Stops here if the file was accepted, since there would be no error to read.
        ASSERT_FALSE(answers) << json;
        EXPECT_THAT(answers.Error(), HasSubstr(message)) << json;
    }
}

TEST(SimulatedSdkAnswersTest, AFileThatCannotBeReadIsNamed) {
    TempFolder folder;
    // A directory with a file's name: the path exists but cannot be read as a file.
    std::filesystem::create_directories(folder / "folder.json");
    // One byte over the limit. The stream is a temporary, so the file is written and closed by the
    // end of the statement.
    std::ofstream(folder / "huge.json") << std::string(SimulatedSdkAnswers::kMaxFileBytes + 1, ' ');
    std::ofstream(folder / "good.json") << R"({"delayFrames": 2})";
    for (const char* name : {"absent.json", "folder.json", "huge.json"}) {
        auto answers = SimulatedSdkAnswers::Load(folder / name);
        ASSERT_FALSE(answers) << name;
        EXPECT_THAT(answers.Error(), HasSubstr("simulated SDK answers ")) << name;
        EXPECT_THAT(answers.Error(), HasSubstr(name));
    }
    // A valid file in the same folder loads, so the refusals above come from the files themselves
    // and not from the location.
    auto good = SimulatedSdkAnswers::Load(folder / "good.json");
    ASSERT_TRUE(good) << good.Error();
    EXPECT_EQ(good->delayFrames, 2);
}

}  // namespace
}  // namespace Vela::Testing
