/*
 * Boots the client in code through the fixture and checks what stands afterwards: the manager
 * registry, the host object that carries the managers, the network connection's hooks, crash
 * reporting, phone calls and the camera fitting for a landscape iPhone. Most tests call Boot()
 * first and then look up managers by name in AppFacade, whose added-listener fills the fixture's
 * list of names. The registry, settings and sockets are shared by the whole process, so settings
 * must be in place before Boot() and shared recorders are cleared before they are read.
 * Destruction shows only after a further engine step, which is why several tests step before
 * checking references.
 */
#include <gmock/gmock.h>

#include <typeinfo>

#include "BootFixture.h"
#include "assets/AtlasHelper.h"
#include "assets/ResourceManager.h"
#include "audio/SoundManager.h"
#include "boot/TotalManager.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "lua/GameManager.h"
#include "lua/LuaManager.h"
#include "net/ClientSocket.h"
#include "registry/ManagerName.h"
#include "registry/ThreadManager.h"
#include "registry/Timer.h"
#include "scene/VisibleOrInvisible.h"
#include "sdk/PhoneBridge.h"
#include "sdk/SDKManager.h"

namespace Vela::Testing {
namespace {

using Core::Net::ClientSocket;
using ::testing::ElementsAre;

// The order matters: the first test compares it element by element with the names the fixture's
// listener collected. The scene-return test uses it only as a set of names that must still be
// present.
const std::vector<std::string> kBootManagers = {"LuaManager",    "SoundManager", "ResourceManager",
                                                "ThreadManager", "GameManager",  "SDKManager"};

// The listener is set in the fixture's constructor, before Boot() runs, so the list holds every
// name the registry announces, in order. Comparing whole vectors also catches a manager that is
// registered twice or one that is new.
TEST_F(BootTest, BringsTheClientUpInTheStatedOrder) {
    Boot();
    EXPECT_EQ(registered, kBootManagers);
    EXPECT_EQ(Engine::Application::TargetFrameRate(), 60);

    Engine::Ref<Engine::SceneObject> host = AppFacade::Instance().AppGameManager();
    ASSERT_NE(host, nullptr);
    // The boot scene created the host, and the update scene has since replaced that scene. Without
    // this mark the host would go with it, and the managers on it too.
    EXPECT_TRUE(engine->SurvivesSceneLoads(*host));
    EXPECT_EQ(TaskMgr::gameEntry,
              Engine::Ref<Engine::Component>(host->GetComponent<Assets::Code::Scripts::Client>()));
    EXPECT_NE(host->GetComponent<TotalManager>(), nullptr);
    // The managers live on the host, in registration order after the entry component.
    EXPECT_EQ(AppFacade::Instance().GetManager<Qorvn::LuaManager>("LuaManager"),
              host->GetComponent<Qorvn::LuaManager>());
    EXPECT_EQ(AppFacade::Instance().GetManager<SDKManager>("SDKManager"), host->GetComponent<SDKManager>());
    // The static Instance and the component on the host must be one object, or callers of the two
    // would work on different state.
    EXPECT_EQ(Qorvn::ResourceManager::Instance.Get(), host->GetComponent<Qorvn::ResourceManager>());

    Engine::Ref<Engine::SceneObject> atlasRoot = Engine::SceneObject::Find("AtlasHelperRoot");
    ASSERT_NE(atlasRoot, nullptr);
    EXPECT_NE(atlasRoot->GetComponent<Tool::AtlasHelper>(), nullptr);
    EXPECT_TRUE(engine->SurvivesSceneLoads(*atlasRoot));
    EXPECT_EQ(Engine::SceneObject::Find("NewNormCamera"), nullptr) << "the boot scene was replaced";
    EXPECT_NE(Engine::SceneObject::Find("ResUpdateWindow"), nullptr);
}

// The fixture sets onSceneEntered to null before each test, so finding it set shows that booting
// installed it. The particle system is created before the hook is called, because the hook has to
// find it below "Effect" and give its owner a VisibleOrInvisible that points back to it.
TEST_F(BootTest, TheResourceManagersSceneEntryPreparesTheLevel) {
    Boot();
    ASSERT_TRUE(Qorvn::ResourceManager::onSceneEntered);
    Engine::Ref<Engine::SceneObject> effects = Engine::SceneObject::Create("Effect");
    auto fire = Engine::SceneObject::Create("Fire", effects)->AddComponent<Engine::ParticleSystem>();
    Qorvn::ResourceManager::onSceneEntered();
    auto controller = fire->Owner().GetComponent<VisibleOrInvisible>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->ps, fire);
}

// Booting must respect a manager that is already in the registry: it keeps that component, adds no
// second one to the host and announces only the other five names.
TEST_F(BootTest, AManagerAlreadyRegisteredIsNotCreatedAgain) {
    Engine::Ref<Engine::SceneObject> elsewhere = Engine::SceneObject::Create("EarlierLua");
    auto earlier = elsewhere->AddComponent<Qorvn::LuaManager>();
    AppFacade::Instance().AddManager(ManagerName::Lua, earlier);
    // Boot() goes through two scenes. Without this the object would be destroyed on the way, and a
    // registration whose component is gone no longer counts as present.
    engine->DontDestroyOnLoad(elsewhere);
    // Drops whatever the manual registration recorded, so the list compared below holds only what
    // booting adds.
    registered.clear();
    Boot();
    EXPECT_EQ(AppFacade::Instance().GetManager<Qorvn::LuaManager>("LuaManager"), earlier);
    EXPECT_EQ(AppFacade::Instance().AppGameManager()->GetComponent<Qorvn::LuaManager>(), nullptr);
    EXPECT_THAT(registered,
                ElementsAre("SoundManager", "ResourceManager", "ThreadManager", "GameManager", "SDKManager"));
}

// Removal has two stages. The name is gone from the registry at once, while the component itself
// is destroyed by the next engine step, after which a Ref to it tests false.
TEST_F(BootTest, RemovingAManagerDestroysItAndForgetsTheName) {
    Boot();
    Engine::Ref<SoundManager> sound = AppFacade::Instance().GetManager<SoundManager>("SoundManager");
    ASSERT_TRUE(sound);
    AppFacade::Instance().RemoveManager("SoundManager");
    EXPECT_EQ(AppFacade::Instance().GetManager<SoundManager>("SoundManager"), nullptr);
    engine->Step();
    EXPECT_FALSE(sound);
    AppFacade::Instance().RemoveManager("NoSuchManager");  // nothing to do
}

// Lookup and adding treat a wrong type differently: GetManager returns null, while the typed
// AddManager throws std::bad_cast because it cannot return the existing component as the type
// asked for. Adding with the right type returns the component already there.
TEST_F(BootTest, TheRegistryIsExactAboutNamesAndTypes) {
    Boot();
    AppFacade& facade = AppFacade::Instance();
    // Asks for the base type Component, so the type cannot be the reason for the null result; only
    // the spelling of the key can.
    EXPECT_EQ(facade.GetManager<Engine::Component>("luamanager"), nullptr) << "keys are case-sensitive";
    EXPECT_EQ(facade.GetManager<SoundManager>("LuaManager"), nullptr) << "another type gives nothing";
    EXPECT_THROW(facade.AddManager<SoundManager>("LuaManager"), std::bad_cast);
    auto before = facade.GetManager<SoundManager>("SoundManager");
    EXPECT_EQ(facade.AddManager<SoundManager>("SoundManager"), before);
}

// Boot() is deliberately not called, so there is no host object to put the new component on, and
// the call throws std::logic_error.
TEST_F(BootTest, TypedAddManagerNeedsTheManagerHost) {
    EXPECT_THROW(AppFacade::Instance().AddManager<SoundManager>("SoundManager"), std::logic_error);
}

// The accessors on a manager must follow the registry. One that held on to its first result would
// return the removed SoundManager after the step, and would miss the fresh one added afterwards.
TEST_F(BootTest, ManagerAccessorsOfBaseRefetchAfterTheManagerIsReplaced) {
    Boot();
    auto game = AppFacade::Instance().GetManager<Qorvn::GameManager>("GameManager");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->SoundManager(), AppFacade::Instance().GetManager<SoundManager>("SoundManager"));
    EXPECT_EQ(game->LuaManager(), AppFacade::Instance().GetManager<Qorvn::LuaManager>("LuaManager"));
    EXPECT_NE(game->ThreadManager(), nullptr);

    AppFacade::Instance().RemoveManager("SoundManager");
    engine->Step();
    EXPECT_EQ(game->SoundManager(), nullptr);
    auto fresh = AppFacade::Instance().AddManager<SoundManager>("SoundManager");
    EXPECT_EQ(game->SoundManager(), fresh);
}

// Here the component is destroyed through the engine and the registry is not told. It must notice
// the dead reference by itself: HasManager turns false, and the next AddManager creates and
// registers a replacement instead of returning the dead entry.
TEST_F(BootTest, AManagerDestroyedWithoutRemovalIsReplacedAndRegisteredAgain) {
    Boot();
    Engine::Ref<SoundManager> first = AppFacade::Instance().GetManager<SoundManager>("SoundManager");
    ASSERT_TRUE(first);
    engine->Destroy(first);
    engine->Step();
    EXPECT_FALSE(AppFacade::Instance().HasManager("SoundManager"));

    Engine::Ref<SoundManager> second = AppFacade::Instance().AddManager<SoundManager>("SoundManager");
    ASSERT_TRUE(second);
    EXPECT_EQ(AppFacade::Instance().GetManager<SoundManager>("SoundManager"), second);
    EXPECT_EQ(AppFacade::Instance().AddManager<SoundManager>("SoundManager"), second) << "and only once";
    // Counts the components on the host: the first is gone, and the second AddManager call did not
    // add another.
    EXPECT_EQ(AppFacade::Instance().AppGameManager()->GetComponents<SoundManager>().size(), 1u);
}

// Loading the update scene again must neither lose managers nor start a second driver. Timers and
// the connection are both driven per frame, so their counts show whether exactly one driver is
// still stepping.
TEST_F(BootTest, AReturnToTheUpdateSceneKeepsManagersAndTheDriverStepping) {
    Boot();
    auto lua = AppFacade::Instance().GetManager<Qorvn::LuaManager>("LuaManager");
    int fired = 0;
    // An interval of one second with a last argument of 0 keeps firing; two firings are expected
    // below.
    std::shared_ptr<Timer> timer = Timer::Create(
        1.0f, [&fired] { ++fired; }, 0);
    const std::uint64_t runsBefore = ClientSocket::GetInstance().RunCount();

    ASSERT_TRUE(Engine::SceneManager::LoadScene("ResUpdate"));
    // Four frames of 0.5 seconds make 2.0 seconds, so the timer fires at 1.0 and 2.0, and the
    // connection runs four times. A second driver would raise the run count by eight.
    engine->StepFrames(4, 0.5);
    EXPECT_EQ(AppFacade::Instance().ManagerNames().size(), 6u);
    for (const std::string& name : kBootManagers) EXPECT_TRUE(AppFacade::Instance().HasManager(name)) << name;
    EXPECT_EQ(AppFacade::Instance().GetManager<Qorvn::LuaManager>("LuaManager"), lua);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(ClientSocket::GetInstance().RunCount(), runsBefore + 4);
    EXPECT_EQ(Engine::SceneObject::Find("GameManager")->GetComponents<TotalManager>().size(), 1u);
    // The callback refers to the local counter, so the timer has to end before the test body
    // returns.
    timer->Destroy();
}

// Four hooks are supplied by the boot. The last two, parseFromAction and Serialize, are expected
// to stay empty, so code that uses them has to allow for that.
TEST_F(BootTest, TheDriverHandsTheConnectionItsHooks) {
    Boot();
    EXPECT_TRUE(ClientSocket::GetInstance().IsInitialised());
    EXPECT_TRUE(ClientSocket::hurtBeatAction);
    EXPECT_TRUE(ClientSocket::protoCountAction);
    EXPECT_TRUE(ClientSocket::protoCleanAction);
    EXPECT_TRUE(ClientSocket::operationVerifyAction);
    EXPECT_FALSE(ClientSocket::parseFromAction);
    EXPECT_FALSE(ClientSocket::Serialize);
}

TEST_F(BootTest, CrashReportingIsSkippedWithoutAnId) {
    {
        // The capture must exist before Boot(), since the message is logged while booting.
        Engine::LogCapture capture;
        Boot();
        EXPECT_FALSE(Sdk::CrashReporter::IsStarted());
        EXPECT_TRUE(capture.Contains("crash reporting is off: no CrashReportAppId is set"));
    }
}

// The base constructor resets the settings and this one runs after it, so the id survives until
// the test body calls Boot(). Setting it after Boot() would be too late, as crash reporting is
// decided during the boot.
class BootWithCrashIdTest : public BootTest {
protected:
    BootWithCrashIdTest() {
        AppSettings settings;
        settings.crashReportAppId = "0a1b2c3d4e";
        AppConst::UseSettings(settings);
    }
};

TEST_F(BootWithCrashIdTest, CrashReportingStartsWithTheSettingsId) {
    Boot();
    EXPECT_TRUE(Sdk::CrashReporter::IsStarted());
    EXPECT_EQ(Sdk::CrashReporter::AppId(), "0a1b2c3d4e");
}

// The resource check's platform calls go through the manager registered under "SDKManager" to the
// phone; an SDK channel forwards them, and with no manager nothing is called.
TEST_F(BootTest, PlatformMethodCallsReachThePhoneThroughTheRegisteredManager) {
    // The recorder is one object shared by the process, so calls left by an earlier test are
    // cleared first.
    Sdk::RecordingPhoneBridge& phone = Sdk::RecordingPhoneBridge::Default();
    phone.Clear();
    SDKManager::CheckCallPlatformMethod("CheckUpdateStart", "");
    EXPECT_TRUE(phone.Calls().empty()) << "no manager yet";

    AppSettings settings;
    settings.channelName = "ABCDEFGHIJKLMNO";
    AppConst::UseSettings(settings);
    Boot();
    // Forgets any calls made while booting, so the list below holds just the two made here, in
    // that order.
    phone.Clear();
    SDKManager::CheckCallPlatformMethod("CheckUpdateStart", "");
    SDKManager::CheckCallPlatformMethod("CheckUpdateFinish", "");
    EXPECT_THAT(phone.Calls(), ElementsAre(Sdk::PhoneBridge::Call{"CheckUpdateStart", ""},
                                           Sdk::PhoneBridge::Call{"CheckUpdateFinish", ""}));
}

// Boots first and creates the cameras afterwards, because the change to the update scene would
// destroy objects made earlier. That change also removed the boot scene's own "NewNormCamera", so
// a new one stands in the world under that name.
class OrientationTest : public BootTest {
protected:
    OrientationTest() {
        Boot();
        ui = Engine::SceneObject::Create("UIRoot");
        uiCamera = Engine::SceneObject::Create("Camera", ui)->AddComponent<Engine::Camera>().Get();
        worldCamera = Engine::SceneObject::Create("NewNormCamera")->AddComponent<Engine::Camera>().Get();
        client = AppFacade::Instance().AppGameManager()->GetComponent<Assets::Code::Scripts::Client>().Get();
        Engine::Screen::SetSize(2436, 1125);
        // On a screen 2436 wide, the safe area runs from 88 to 88 + 2260 = 2348, which leaves 88
        // free on each side.
        Engine::Screen::SetSafeArea({88, 0, 2260, 1125});
    }
    Engine::Ref<Engine::SceneObject> ui = nullptr;
    // These three are plain pointers to components the engine owns. They hold only while no scene
    // is loaded and none of their objects is destroyed, which is true of the tests below.
    Engine::Camera* uiCamera = nullptr;
    Engine::Camera* worldCamera = nullptr;
    Assets::Code::Scripts::Client* client = nullptr;
};

// Only the side facing the inset gives way, not both. In LandscapeLeft the view starts at 88 /
// 2436, about 0.036, and is 2348 / 2436, about 0.964, wide, so it still reaches the right edge. In
// LandscapeRight it starts at 0 with the same width. Height stays full.
TEST_F(OrientationTest, OnlyTheIPhoneInLandscapeFitsTheCamerasToTheSafeArea) {
    struct Case {
        Engine::RuntimePlatform platform;
        Engine::ScreenOrientation orientation;
        Engine::Rect expected;
    };
    const Engine::Rect full{0, 0, 1, 1};
    const Case cases[] = {
        {Engine::RuntimePlatform::Android, Engine::ScreenOrientation::LandscapeLeft, full},
        {Engine::RuntimePlatform::IPhone, Engine::ScreenOrientation::Portrait, full},
        {Engine::RuntimePlatform::IPhone,
         Engine::ScreenOrientation::LandscapeLeft,
         {88.0f / 2436, 0, 2348.0f / 2436, 1}},
        {Engine::RuntimePlatform::IPhone,
         Engine::ScreenOrientation::LandscapeRight,
         {0, 0, 2348.0f / 2436, 1}},
    };
    for (const Case& c : cases) {
        // Rectangles and flags keep their values between cases, so each case starts from the full
        // view with both flags down.
        uiCamera->rect = worldCamera->rect = full;
        client->m_bSetUiCamera = client->m_bSetWorldCamera = false;
        Engine::Application::SetPlatform(c.platform);
        Engine::Screen::SetOrientation(c.orientation);
        client->ReSetOrientation();
        for (Engine::Camera* camera : {uiCamera, worldCamera}) {
            EXPECT_FLOAT_EQ(camera->rect.x, c.expected.x);
            EXPECT_FLOAT_EQ(camera->rect.width, c.expected.width);
            EXPECT_FLOAT_EQ(camera->rect.height, 1.0f);
        }
        // The flags must go up exactly when a rectangle is changed: false for the first two cases,
        // true for the two landscape iPhone ones.
        const bool changed = !(c.expected == full);
        EXPECT_EQ(client->m_bSetUiCamera, changed);
        EXPECT_EQ(client->m_bSetWorldCamera, changed);
    }
}

// Platform and orientation are those of a case that does change the cameras. Only the safe area
// differs: it starts at 0 and is 2436 wide, so there is no inset, and the flag must stay down as
// well.
TEST_F(OrientationTest, ASafeAreaAsWideAsTheScreenChangesNothing) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhone);
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    Engine::Screen::SetSafeArea({0, 0, 2436, 1125});
    client->ReSetOrientation();
    EXPECT_EQ(uiCamera->rect, (Engine::Rect{0, 0, 1, 1}));
    EXPECT_FALSE(client->m_bSetUiCamera);
}

}  // namespace
}  // namespace Vela::Testing
