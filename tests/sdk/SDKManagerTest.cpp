// The manager's operations: what each logs and which activity method it calls, the inert SDK of
// the channels without one, the channel names, and the surface scripts see.

#include <gmock/gmock.h>

#include <functional>

#include "SdkFixture.h"
#include "engine/core/Engine.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {
namespace {

using Sdk::PhoneBridge;
using Sdk::RecordingPhoneBridge;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A manager on a fresh host for the channel code `channel`, over the recording phone.
class SDKManagerTest : public ::testing::Test {
protected:
    // The settings come first because the manager chooses its SDK from the channel code when it is
    // added. The phone is shared between tests, so older calls are cleared before the manager can
    // make new ones.
    void Make(const std::string& channel) {
        AppSettings settings;
        settings.channelName = channel;
        AppConst::UseSettings(settings);
        phone.Clear();
        sdk = AppFacade::Instance().AddManager<SDKManager>(ManagerName::SDK);
    }
    ~SDKManagerTest() override {
        // The engine goes first, while the fixture's other members still exist. The facade and the
        // settings are global, so they are emptied for the next test.
        engine.reset();
        AppFacade::Instance().Clear();
        AppConst::UseSettings({});
    }

    // Declared first so that it is already capturing while the members below are created.
    Engine::LogCapture quiet;
    // The lambda empties the facade before the engine exists, so no manager of an earlier test is
    // left registered. Members are initialised in the order of declaration, and this one has to
    // come before the host.
    std::unique_ptr<Engine::Engine> engine = [] {
        AppFacade::Instance().Clear();
        return std::make_unique<Engine::Engine>();
    }();
    Engine::Ref<Engine::SceneObject> host = Engine::SceneObject::Create("GameManager");
    RecordingPhoneBridge& phone = RecordingPhoneBridge::Default();
    Engine::Ref<SDKManager> sdk;
};

// One call on the manager with its expected traces. The log line is the same with and without an
// SDK; the phone calls apply only when the channel has one.
struct Operation {
    const char* name;
    std::function<void(SDKManager&)> call;
    std::string logged;
    std::vector<PhoneBridge::Call> phoneCalls;  // with an SDK
};

const std::vector<Operation>& Operations() {
    // Several tests run this list against different SDKs. The lambdas check results too: Quit and
    // OnBackPressed must return false and ChannelType must return 0, whether the call reaches the
    // recording phone, the inert SDK or no activity at all. The activity's method names differ in
    // letter case and are compared exactly. OnBackPressed expects a log line but no phone call.
    static const std::vector<Operation> operations = {
        {"Init", [](SDKManager& m) { m.Init(); }, "SDKManager Init()", {{"Init", ""}}},
        {"Login", [](SDKManager& m) { m.Login(); }, "SDKManager Login()", {{"Login", ""}}},
        {"Relogin", [](SDKManager& m) { m.Relogin(); }, "SDKManager Relogin()", {{"reLogin", ""}}},
        {"SwitchAccount", [](SDKManager& m) { m.SwitchAccount(); }, "SDKManager SwitchAccount()", {{"switchAccount", ""}}},
        {"LogOut", [](SDKManager& m) { m.LogOut(); }, "SDKManager LogOut()", {{"LogOut", ""}}},
        {"Quit", [](SDKManager& m) { EXPECT_FALSE(m.Quit()); }, "SDKManager Quit()", {{"quit", ""}}},
        {"OnBackPressed", [](SDKManager& m) { EXPECT_FALSE(m.OnBackPressed()); }, "SDKManager OnBackPressed()", {}},
        {"ChannelType", [](SDKManager& m) { EXPECT_EQ(m.ChannelType(), 0); }, "SDKManager ChannelType()",
         {{"getChannelType", ""}}},
        {"Pay", [](SDKManager& m) { m.Pay("{\"item\":\"gem\"}"); }, "SDKManager Pay() data = {\"item\":\"gem\"}",
         {{"Pay", "{\"item\":\"gem\"}"}}},
        {"CheckSelfPermission", [](SDKManager& m) { m.CheckSelfPermission(); },
         " 【 SDKManager 】  CheckSelfPermission()", {{"checkSelfPermission", ""}}},
        {"CallPlatformMethod", [](SDKManager& m) { m.CallPlatformMethod("CheckUpdateStart", "{}"); },
         "CallPlatformMethod CheckUpdateStart {}", {{"CheckUpdateStart", "{}"}}},
    };
    return operations;
}

TEST_F(SDKManagerTest, WithAnSdkEachOperationLogsAndCallsItsActivityMethod) {
    Engine::LogCapture created;
    Make("ABCDEFGHIJ12345");
    // Adding the manager logs this single line; a further message during its creation would fail
    // the test.
    EXPECT_THAT(created.Messages(), ElementsAre("SDKManager"));
    ASSERT_TRUE(sdk->SdkApi());
    EXPECT_EQ(sdk->SdkApi()->TypePtr()->name, "SDKForAndroid");
    for (const Operation& op : Operations()) {
        // Cleared for every operation, so the comparison below sees the calls of that operation
        // alone.
        phone.Clear();
        Engine::LogCapture log;
        op.call(*sdk);
        EXPECT_THAT(log.Messages(), ElementsAre(op.logged)) << op.name;
        EXPECT_EQ(phone.Calls(), op.phoneCalls) << op.name;
    }
}

// The channels without an SDK, in any letter case: every operation logs and reaches nothing.
TEST_F(SDKManagerTest, TheChannelsWithoutAnSdkUseTheInertOne) {
    // Mixed spellings such as "oUTER" show that letter case is ignored.
    for (const char* channel : {"None", "none", "NONE", "Outer", "oUTER", "Oversea", "OVERSEA"}) {
        Make(channel);
        EXPECT_TRUE(SDKManager::NotSdk()) << channel;
        EXPECT_EQ(sdk->SdkApi()->TypePtr()->name, "SDKBase") << channel;
        for (const Operation& op : Operations()) {
            Engine::LogCapture log;
            op.call(*sdk);
            EXPECT_THAT(log.Messages(), ElementsAre(op.logged)) << channel << " " << op.name;
        }
        EXPECT_THAT(phone.Calls(), IsEmpty()) << channel;
        // Removes the manager before the next round adds its own to the same host.
        Engine::Engine::Instance().DestroyImmediate(sdk);
    }
    // The whole code has to match: "Nonee" and "Oversea1" merely begin with a known name. An empty
    // code is not one of the channels without an SDK either.
    for (const char* channel : {"ABCDEFGHIJ12345", "", "Nonee", "Oversea1"}) {
        Make(channel);
        EXPECT_FALSE(SDKManager::NotSdk()) << channel;
        Engine::Engine::Instance().DestroyImmediate(sdk);
    }
}

TEST_F(SDKManagerTest, NamesAndHasSdkFollowTheChannelCode) {
    // A name is not tied to having an SDK: "Oversea" has none, yet its name is empty like that of
    // an ordinary channel code.
    const std::pair<const char*, const char*> names[] = {
        {"none", "内网"}, {"NONE", "内网"}, {"Outer", "发布"}, {"outer", "发布"}, {"Oversea", ""}, {"ABCDEFGHIJ12345", ""}, {"", ""},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(SDKManager::GetSDKName(code), name) << code;

    // For an empty code HasSdk is false although NotSdk is false as well, so one cannot be
    // replaced by the negation of the other.
    Make("");
    Engine::LogCapture log;
    sdk->InitHasSdk();
    EXPECT_FALSE(sdk->HasSdk());
    AppSettings settings;
    settings.channelName = "ABCDEFGHIJ12345";
    AppConst::UseSettings(settings);
    // The settings changed under an existing manager; running InitHasSdk again brings its answer
    // up to date.
    sdk->InitHasSdk();
    EXPECT_TRUE(sdk->HasSdk());
    EXPECT_FALSE(sdk->IsInnerPlatform());
    EXPECT_THAT(log.Messages(), ElementsAre("SDKManager InitHasSdk()", "SDKManager::HasSdk: False",
                                            "SDKManager InitHasSdk()", "SDKManager::HasSdk: True"));
}

// The resource check's notices go through the registered manager; with none nothing is called.
TEST_F(SDKManagerTest, CheckCallPlatformMethodUsesTheRegisteredManager) {
    // Make has not run yet, so the shared phone may still hold calls from an earlier test.
    phone.Clear();
    SDKManager::CheckCallPlatformMethod("CheckUpdateStart", "");
    EXPECT_THAT(phone.Calls(), IsEmpty());
    Make("ABCDEFGHIJ12345");
    SDKManager::CheckCallPlatformMethod("CheckUpdateFinish", "");
    EXPECT_THAT(phone.Calls(), ElementsAre(PhoneBridge::Call{"CheckUpdateFinish", ""}));
}

// A phone with no current activity: the SDK says so once, and no call reaches a null object.
class NoActivityBridge : public RecordingPhoneBridge {
public:
    // Zero is the null object handle. The rest of the recording phone is unchanged, so a call made
    // in spite of it would still be recorded.
    JavaObject PlayerStatic(const std::string&) override { return 0; }
};

TEST_F(SDKManagerTest, WithoutACurrentActivityNothingIsCalled) {
    NoActivityBridge bridge;
    // Has to happen before Make, because the SDK looks for the activity while the manager is being
    // created; the error is expected right after it.
    PhoneBridge::Install(&bridge);
    Engine::LogCapture log;
    Make("ABCDEFGHIJ12345");
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre("SDKForAndroid: the phone has no current activity; SDK calls do nothing"));
    // The checks inside the operations run here too, so the return values must stay false and 0
    // without an activity.
    for (const Operation& op : Operations()) op.call(*sdk);
    EXPECT_THAT(bridge.Calls(), IsEmpty());
    // The bridge is a local object and must be uninstalled before it goes out of scope.
    PhoneBridge::Install(nullptr);
}

// What scripts see: every field read and written, the SDK in use, the statics and the codes.
TEST_F(SdkTest, ScriptsReadAndWriteTheManager) {
    ASSERT_TRUE(Run(R"(
        sdk = LuaHelper.GetSDKManager()
        sdk.Token = "t"; sdk.Account = "a"; sdk.timestamp = "1700000000"; sdk.UseId = "u"
        sdk.GameId = "g"; sdk.PartnerId = "p"; sdk.ChannelId = "c"; sdk.ServiceFlag = "2"
        sdk.isInitSuccess = true; sdk.isLogin = true; sdk.m_HasSdk = true
    )")) << lastError;
    EXPECT_EQ(sdk->Token, "t");
    EXPECT_EQ(sdk->Account, "a");
    EXPECT_EQ(sdk->timestamp, "1700000000");
    EXPECT_EQ(sdk->UseId, "u");
    EXPECT_EQ(sdk->GameId, "g");
    EXPECT_EQ(sdk->PartnerId, "p");
    EXPECT_EQ(sdk->ChannelId, "c");
    EXPECT_EQ(sdk->ServiceFlag, "2");
    EXPECT_TRUE(sdk->isInitSuccess && sdk->isLogin && sdk->m_HasSdk);
    // Changed from C++ after the script fetched the manager: the script has to see the new value,
    // so it works on the live object and not on a copy.
    sdk->isLogin = false;
    EXPECT_EQ(Eval("sdk.isLogin"), "false");

    EXPECT_EQ(Eval("SDKManager.NotSdk()"), "false");
    EXPECT_EQ(Eval("SDKManager.GetSDKName('OUTER')"), "发布");
    EXPECT_EQ(Eval("SDKManager.CODE_SERVICEFLAG"), "14");
    EXPECT_EQ(Eval("sdk:IsInnerPlatform()"), "false");
    // Goes straight to the SDK object behind the manager and returns the simulated phone's value.
    EXPECT_EQ(Eval("sdk.sdkAPI:ChannelType()"), "1") << "the simulated SDK's channel type";
    EXPECT_EQ(Eval("sdk:HasSdk()"), "true");
    // A script can deliver an answer itself, and it takes the same path as one from the phone: the
    // field is stored and the "LoginCtrl" function runs.
    ASSERT_TRUE(Run("sdk:PlatformCallBack('{\"code\":\"14\",\"serviceFlag\":\"5\"}')")) << lastError;
    EXPECT_EQ(sdk->ServiceFlag, "5");
    EXPECT_EQ(LoginCtrlCalls(), "FunServiceflag");
}

TEST(SdkFreshManagerTest, StartsWithTheStatedValues) {
    Engine::LogCapture quiet;
    Engine::Engine engine;
    AppFacade::Instance().Clear();
    Engine::SceneObject::Create("GameManager");
    auto sdk = AppFacade::Instance().AddManager<SDKManager>(ManagerName::SDK);
    EXPECT_FALSE(sdk->isInitSuccess);
    EXPECT_FALSE(sdk->isLogin);
    EXPECT_FALSE(sdk->m_HasSdk);
    // The service flag starts as the text "0", unlike the login fields, which start empty.
    EXPECT_EQ(sdk->ServiceFlag, "0");
    EXPECT_TRUE(sdk->Token.empty() && sdk->Account.empty() && sdk->timestamp.empty() && sdk->UseId.empty());
    // Empties the global facade while the local engine is still alive.
    AppFacade::Instance().Clear();
}

}  // namespace
}  // namespace Vela::Testing
