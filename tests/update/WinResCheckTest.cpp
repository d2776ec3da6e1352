// The update window of the sample game's built-in scene "ResUpdate", driven frame by frame: the check's
// events come through the shared state, the buttons are pressed by pointer clicks on the screen.

#include <gmock/gmock.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "TaskFixture.h"
#include "engine/core/Application.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputDriver.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDepth.h"
#include "engine/ui/Widgets.h"
#include "update/ClickEventListener.h"
#include "update/LaunchState.h"
#include "update/WinResCheck.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int64_t MB = 1048576;

// Notes in its after-update call whether the window was still there in that frame.
struct WindowProbe : Engine::Component {
    static constexpr std::string_view kTypeName = "WindowProbe";
    // The reference turns false once the window is destroyed, which is what the probe records.
    Engine::Ref<WinResCheck> window;
    // Overwritten in each frame, so after a step it tells about that last frame and not about an
    // earlier one.
    bool sawWindow = false;
    void OnLateUpdate() override { sawWindow = static_cast<bool>(window); }
};
// The constant exists for its initialiser, which hands over the registration before the tests run;
// without it the component type would not be known when a test adds it.
const bool kProbeType = Vela::Testing::AddTestTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<WindowProbe, Engine::Component>().LateUpdates(); });

// Gives each test a sandbox, a package with the sample's scene, a fixed screen size and a cleared
// shared state. Input, screen and launch state are global and outlive a test, so they are reset on
// the way in and again on the way out.
class WinResCheckTest : public SandboxTaskTest {
protected:
    WinResCheckTest() : input(*engine) {
        Engine::Input::Reset();
        Engine::Screen::SetSize(1280, 720);
        // A package whose built-in resources are the sample game's (its scene "ResUpdate"), kept
        // in a corner of the sandbox folder, which the test removes with it.
        const std::filesystem::path package = sandbox / "installed-package";
        std::filesystem::create_directories(package);
        // A link rather than a copy, so the tests run against the sample's own files and a change
        // to its scene shows up here.
        std::filesystem::create_directory_symlink(std::filesystem::path(VELA_SOURCE_DIR) / "sample/Builtin",
                                                  package / "resources");
        Engine::Application::SetDataPath(package);
        // A sandbox the check can read, and no network: a check started here ends at once.
        Put("ver.txt", "1.0.0");
        Put("files.txt", "");
        Put("baseFile.txt", "");
        Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
        ResetSharedState();
    }
    ~WinResCheckTest() override {
        // The engine goes first: whatever its objects still write to the shared state or the input
        // while they are destroyed is then cleared by the resets below.
        engine.reset();
        ResetSharedState();
        Engine::Input::Reset();
        Engine::Screen::Reset();
    }

    static void ResetSharedState() {
        ResCheckData& state = info();
        // Drops the callback of an earlier window, so that events sent by the next test cannot
        // reach it.
        state.SetDataChangeEventCB({});
        state.v_PerVer.clear();
        state.v_ForceReflash_WinResCheck_Tips_Content.clear();
        state.v_ForceReflash_SetUpdateVal_Tips_Content.clear();
        state.v_SetUpdateVal_Tips_Lock = false;
        state.v_UnZipProgress = 0;
        state.v_FinshDownSize = 0;
        state.v_NeedDownSize = 0;
        // -1 means no answer yet; the tests below expect 0 once the update is accepted and 1 once
        // it is declined.
        state.v_UpDataBasicResChoose = -1;
    }
    static ResCheckData& info() { return LaunchState::Get().info; }

    // Loads the scene and runs its first frame.
    void Open() {
        // A failed assertion here returns from Open alone, and the calling test carries on with
        // window unset.
        ASSERT_TRUE(engine->Scenes().Load("ResUpdate"));
        engine->Step();
        window = Engine::SceneObject::Find("ResUpdateWindow")->GetComponent<WinResCheck>();
        ASSERT_TRUE(window);
        // The loading effect appears under EffectRoot in this second frame, so tests that call
        // Open start with the window fully set up.
        engine->Step();
    }
    // Looks below the window object, so it can be used only while that object exists.
    Engine::Ref<Engine::SceneObject> Find(std::string_view path) const {
        return Engine::SceneObject::Find("ResUpdateWindow")->FindChild(path);
    }
    // Reads the object's own flag; a hidden parent does not make the result false.
    bool Shown(std::string_view path) const { return Find(path)->ActiveSelf(); }
    std::string Status() const { return window->m_ResInfoText->text; }
    // Runs frames until the window has redrawn (at most one refresh period).
    void Redraw() { engine->StepFrames(window->m_timeMax); }

    Engine::InputDriver input;
    Engine::Ref<WinResCheck> window;
};

// Steps frame by frame instead of calling Open, because the state between the two frames is
// checked as well: both panels hidden and no effect yet.
TEST_F(WinResCheckTest, TheSceneBindsEveryControlAndStartsWithTheEffectAndNoPanel) {
    ASSERT_TRUE(engine->Scenes().Load("ResUpdate"));
    engine->Step();
    EXPECT_FALSE(Shown("ConfirmAlert"));
    EXPECT_FALSE(Shown("ErrorAlert"));
    window = Engine::SceneObject::Find("ResUpdateWindow")->GetComponent<WinResCheck>();
    ASSERT_TRUE(window);
    for (bool bound :
         {bool(window->m_ResInfoText), bool(window->m_VerText), bool(window->m_ResSlider),
          bool(window->m_UpdateText), bool(window->m_LoadEffectRoot), bool(window->m_ConfirmAlert),
          bool(window->m_ErrorAlert), bool(window->m_ConfirmUpdate), bool(window->m_CancelUpdate),
          bool(window->m_ReTryNet), bool(window->m_FollowEff), bool(window->m_effectTrans)})
        EXPECT_TRUE(bound);
    // The controls come from a list by position, so a bound control could still be the wrong one;
    // the name shows that this slot holds the confirm button.
    EXPECT_EQ(window->m_ConfirmUpdate->Name(), "UpdateConfirm");
    EXPECT_EQ(Find("EffectRoot")->ChildCount(), 0u);

    engine->Step();
    Engine::Ref<Engine::SceneObject> effect = Find("EffectRoot")->Child(0);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->Name(), "LoadingEffect(Clone)");
    EXPECT_TRUE(effect->ActiveInHierarchy());
    EXPECT_EQ(effect->GetTransform().LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(effect->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_TRUE(effect->GetComponent<Engine::UIDepth>());
    // A local position of zero does not prove the effect is centred on screen, so the drawn
    // centres are compared too.
    EXPECT_EQ(Engine::InputDriver::ScreenCentre(*effect),
              Engine::InputDriver::ScreenCentre(*Find("EffectRoot")));
    // The text is part of the errors logged when a control list has the wrong length; its absence
    // shows that the scene supplies lists of the length the window expects.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), Not(Contains(HasSubstr("数量不对"))));
}

struct SizeCase {
    std::int64_t bytes;
    bool asks;
    std::string prompt;  // the size in the prompt
    std::string shown;   // the download view once half of it is done
};

TEST_F(WinResCheckTest, SmallUpdatesStartAtOnceAndLargeOnesAsk) {
    const SizeCase cases[] = {
        {25 * MB, false, "", "正在更新资源...（2.00M / 15.00M)"},
        {5 * MB, false, "", "正在更新资源...（0.00M / 0.00M)"},
        {30 * MB, false, "", "正在更新资源...（5.00M / 20.00M)"},
        {45 * MB, true, " 35.00M ", "正在更新资源...（12.00M / 35.00M)"},
        {2070 * MB, true, " 2,060.00M ", "正在更新资源...（1,025.00M / 2,060.00M)"},
    };
    // One window serves all the cases, so each has to put back what the case before it changed.
    Open();
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        info().v_UpDataBasicResChoose = -1;
        // A leftover count from an earlier pass, which ShowUpdateTips must set back to zero before
        // the new download is counted.
        info().v_FinshDownSize = 123;
        info().v_NeedDownSize = c.bytes;
        info().ShowUpdateTips();
        EXPECT_EQ(info().v_FinshDownSize, 0);
        EXPECT_EQ(Shown("ConfirmAlert"), c.asks);
        if (c.asks) {
            EXPECT_EQ(window->m_UpdateText->text,
                      "本次更新需要下载<color=#f6e778ff>" + c.prompt + "</color>的资源，是否更新？");
            EXPECT_EQ(info().v_UpDataBasicResChoose, -1) << "waits for the answer";
            input.ClickOn(*Find("ConfirmAlert/Box/UpdateConfirm"));
            EXPECT_FALSE(Shown("ConfirmAlert"));
        }
        // Both ways end in 0: a small update accepts itself, a large one after the click.
        EXPECT_EQ(info().v_UpDataBasicResChoose, 0);

        // The pass: half of the bytes in earlier files, the current file's bytes in the record.
        info().v_FinshDownSize = c.bytes / 2 - MB;
        // The total in the last field makes each case's record differ from the one before; a
        // repeated record would not be redrawn.
        info().v_ForceReflash_SetUpdateVal_Tips_Content =
            "0.00 kb/s|" + std::to_string(MB) + "|0|" + std::to_string(c.bytes);
        Redraw();
        EXPECT_EQ(Status(), c.shown);
        EXPECT_FLOAT_EQ(window->m_ResSlider->value, 0.5f);
    }
}

// Just the two buttons answer the question. A click elsewhere leaves the choice at -1 and the
// panel open, so the update keeps waiting.
TEST_F(WinResCheckTest, CancellingThePromptDeclinesTheUpdate) {
    Open();
    info().v_NeedDownSize = 45 * MB;
    info().ShowUpdateTips();
    ASSERT_TRUE(Shown("ConfirmAlert"));
    input.ClickOn(*Find("Version"));  // outside the box: no answer
    EXPECT_EQ(info().v_UpDataBasicResChoose, -1);
    input.ClickOn(*Find("ConfirmAlert/Box/UpdateCancel"));
    EXPECT_EQ(info().v_UpDataBasicResChoose, 1);
    EXPECT_FALSE(Shown("ConfirmAlert"));
}

TEST_F(WinResCheckTest, TheViewRedrawsEveryThirdFrameAndOnlyForANewRecord) {
    Open();
    info().v_NeedDownSize = 40 * MB;
    info().v_ForceReflash_SetUpdateVal_Tips_Content = "0.00 kb/s|0|0|1";
    // Runs one whole period, so the drawing falls on its last frame and the next one is due three
    // frames later. The steps below count from there.
    Redraw();
    ASSERT_EQ(Status(), "正在更新资源...（0.00M / 30.00M)");

    info().v_FinshDownSize = 20 * MB;
    // Just the speed differs from the record before, and that is enough to make it new. The byte
    // count read at the redraw is the shared one, so 20 MB done shows as 10.00M.
    info().v_ForceReflash_SetUpdateVal_Tips_Content = "5.00 kb/s|0|0|1";
    engine->Step();
    engine->Step();
    EXPECT_EQ(Status(), "正在更新资源...（0.00M / 30.00M)") << "two frames without a redraw";
    engine->Step();
    EXPECT_EQ(Status(), "正在更新资源...（10.00M / 30.00M)");

    // Drawn afresh, this would read 20.00M; the old text staying in place shows that the record's
    // text, not the byte count, triggers a redraw.
    info().v_FinshDownSize = 30 * MB;  // the same record: nothing to redraw
    Redraw();
    EXPECT_EQ(Status(), "正在更新资源...（10.00M / 30.00M)");
}

// The bar is the finished bytes plus the record's count, divided by the needed bytes and held
// between 0 and 1. 50 MB of 40 MB gives 1, a need of zero gives 0, and a count that is not a
// number adds nothing, so 10 MB of 40 MB stays at 0.25.
TEST_F(WinResCheckTest, TheBarStaysWithinItsRangeWhateverTheSharedStateHolds) {
    struct Case {
        std::int64_t done, need;
        std::string record;
        float bar;
    };
    const Case cases[] = {
        {0, 0, "0|0", 0.0f},  // nothing to fetch: no division by zero
        {5 * MB, 0, "0.00 kb/s|100|0|0", 0.0f},
        {50 * MB, 40 * MB, "0.00 kb/s|7|0|0", 1.0f},  // more than announced
        {10 * MB, 40 * MB, "0.00 kb/s|oops|0|0", 0.25f},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        info().v_FinshDownSize = c.done;
        info().v_NeedDownSize = c.need;
        info().v_ForceReflash_SetUpdateVal_Tips_Content = c.record;
        Redraw();
        EXPECT_TRUE(std::isfinite(window->m_ResSlider->value));
        EXPECT_FLOAT_EQ(window->m_ResSlider->value, c.bar);
        // Clears the record in the shared state and in the window, so the next case does not
        // depend on what this one left behind.
        info().v_ForceReflash_SetUpdateVal_Tips_Content.clear();
        window->m_curStr.clear();
    }
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning),
                Contains("download progress without a byte count: 0.00 kb/s|oops|0|0"));

    // Under the lock the bar follows the extraction progress instead, and a value that is not a
    // number must come out as 0.
    info().v_SetUpdateVal_Tips_Lock = true;
    info().v_UnZipProgress = std::nanf("");
    Redraw();
    EXPECT_EQ(window->m_ResSlider->value, 0.0f);
}

// The download record stays set all the way through, so the status would show megabytes if the
// lock did not take precedence. Text and bar come from two separate fields, and both have to
// follow each step from 0 to 100%.
TEST_F(WinResCheckTest, WhileTheTipLockIsSetTheTipAndTheExtractionShow) {
    Open();
    info().v_SetUpdateVal_Tips_Lock = true;
    info().v_ForceReflash_SetUpdateVal_Tips_Content = "0.00 kb/s|0|0|1";  // not drawn while locked
    for (int step = 0; step <= 10; ++step) {
        info().v_ForceReflash_WinResCheck_Tips_Content = "正在解压资源..." + std::to_string(step * 10) + "%";
        info().v_UnZipProgress = static_cast<float>(step) / 10;
        Redraw();
        EXPECT_EQ(Status(), "正在解压资源..." + std::to_string(step * 10) + "%");
        EXPECT_FLOAT_EQ(window->m_ResSlider->value, static_cast<float>(step) / 10);
    }
}

TEST_F(WinResCheckTest, ANetworkErrorShowsOneRetryThatHidesThePanel) {
    Open();
    // Two errors in a row must leave a single listener on the button; a second one would start the
    // check twice for one click.
    info().NetError();
    info().NetError();
    EXPECT_TRUE(Shown("ErrorAlert"));
    Engine::Ref<Engine::SceneObject> retry = Find("ErrorAlert/Box/NetRetry");
    ASSERT_EQ(retry->GetComponents<Assets::Code::Scripts::Common::ClickEventListener>().size(), 1u);
    int retries = 0;
    // The window's own callback stays the one that runs; this one only counts the clicks that arrive.
    Engine::Ref<Assets::Code::Scripts::Common::ClickEventListener> listener =
        Assets::Code::Scripts::Common::ClickEventListener::Get(retry);
    // The window's callback is copied before it is replaced, since the counting one has to call
    // it. The new callback refers to locals of this test, so it is good only while the test body
    // runs.
    auto windowRetry = listener->onClick;
    listener->onClick = [&](Engine::Ref<Engine::SceneObject> clicked, const Engine::PointerEventData& data) {
        ++retries;
        windowRetry(clicked, data);
    };
    // Emptied before the click, so the connection message checked below can only come from the
    // check that the retry started.
    info().v_ForceReflash_WinResCheck_Tips_Content.clear();
    input.ClickOn(*retry);
    EXPECT_EQ(retries, 1) << "one click, one retry, however many errors came before";
    // The retry hid the panel and ran the check from the top, which (offline here) failed at once
    // and showed the panel again.
    EXPECT_EQ(info().v_ForceReflash_WinResCheck_Tips_Content, "连接失败，请检查网络是否通畅！");
    EXPECT_TRUE(Shown("ErrorAlert"));
}

// The whole list of errors is compared, so HasFullRes and the version event must pass without a
// message, while the other five events leave one each, in the order sent.
TEST_F(WinResCheckTest, EventsTheWindowDoesNotKnowAreLogged) {
    Open();
    info().v_PerVer = "1.0.3.27";
    info().UpdateVerText();
    EXPECT_EQ(window->m_VerText->text, "1.0.3.27");
    info().CheckResFinsh();
    info().DownFinsh();
    info().InitFinsh();
    info().DownLoadFullResFinishAndWirteFullTxt();
    info().SendEvent("Bogus");
    info().SendEvent("HasFullRes");
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Error),
        ::testing::ElementsAre("CheckResFinsh 事件未处理", "DownFinsh事件未处理", "InitFinsh事件未处理",
                               "DownLoadFullResFinishAndWirteFullTxt事件未处理", "Bogus事件未处理"));
}

TEST_F(WinResCheckTest, ClosingDestroysTheWindowAtTheEndOfTheFrame) {
    Open();
    Engine::Ref<WindowProbe> probe = Engine::SceneObject::Create("Probe")->AddComponent<WindowProbe>();
    probe->window = window;
    // Posted instead of called directly, so the event arrives inside the next step. That lets the
    // probe see whether the window lasts through the frame's updates or goes at once.
    engine->MainQueue().Post([] { info().WinResFinshStartGame(); });
    engine->Step();
    EXPECT_TRUE(probe->sawWindow) << "still there after the updates of the frame";
    EXPECT_FALSE(window);
    EXPECT_FALSE(Engine::SceneObject::Find("ResUpdateWindow"));
    info().NetError();  // an event after the window is gone finds nobody
}

// A list of the wrong length is refused as a whole: its first entry names a real Text, yet
// m_ResInfoText stays unset. The errors are expected before any frame has run, so the lists are
// examined while the object is being made.
TEST_F(WinResCheckTest, ListsOfTheWrongLengthAreLoggedAndLeftUnbound) {
    using Json = nlohmann::json;
    Json widgets = Json::array({{{"ref", "W/T"}, {"component", "Text"}}, nullptr, nullptr});
    Json objects = Json::array();
    for (int i = 0; i < 8; ++i) objects.push_back({{"ref", "W/T"}});
    Json window = {{"name", "W"},
                   {"components",
                    {{{"type", "WinResCheck"},
                      {"fields", {{"m_NeedUseWidget", widgets}, {"m_NeedUseObject", objects}}}}}},
                   {"children", {{{"name", "T"}, {"components", {{{"type", "Text"}}}}}}}};
    auto asset = Engine::ObjectTemplate::Parse(window.dump(), "window.template.json");
    ASSERT_TRUE(asset) << asset.Error();
    Engine::Ref<WinResCheck> made = Engine::Instantiate(*asset)->GetComponent<WinResCheck>();
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ::testing::ElementsAre("资源检查界面操作控件的数量不对，请检查目前数量是3",
                                       "引用对象数量不对，请检查目前数量是8"));
    EXPECT_FALSE(made->m_ResInfoText);
    EXPECT_FALSE(made->m_LoadEffectRoot);
    // Four frames are more than one refresh period, so the redraw comes up at least once with no
    // controls bound. The calls after it must likewise get by without text, slider or panels.
    engine->StepFrames(4);  // runs without its controls
    made->SetTips("nothing to show it on");
    made->ShowUpdateTips(45 * MB);
    made->ShowErrorAlert();
}

}  // namespace
}  // namespace Vela::Scence::Launch
