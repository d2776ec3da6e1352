// How `vela run` answers the update window: a window made of real UI objects (panels, buttons
// under a canvas, the event system) whose buttons do what the update window's do, clicked through
// injected pointer input on the virtual clock.

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>

#include "engine/EngineFixture.h"
#include "app/UpdateMonitor.h"
#include "engine/UiTestSupport.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Widgets.h"
#include "update/ResCheckData.h"

namespace Vela::App {
namespace {

using Engine::Ref;
using Engine::SceneObject;
using ::testing::HasSubstr;

class UpdateMonitorTest : public Engine::Testing::EngineTest {
protected:
    UpdateMonitorTest() {
        Engine::Input::Reset();
        Engine::Screen::SetSize(800, 600);
        SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        Ref<SceneObject> canvas = SceneObject::Create("ResUpdateWindow");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::GraphicRaycaster>();
        prompt = Engine::Testing::PlaceRect(canvas, "ConfirmAlert", {100, 100}, {600, 400});
        errorPanel = Engine::Testing::PlaceRect(canvas, "ErrorAlert", {100, 100}, {600, 400});
        // As the window's buttons: hide their panel and give the answer.
        Button(prompt, "UpdateConfirm", {50, 50}, [this] {
            prompt->SetActive(false);
            info.v_UpDataBasicResChoose = 0;
        });
        Button(prompt, "UpdateCancel", {350, 50}, [this] {
            prompt->SetActive(false);
            info.v_UpDataBasicResChoose = 1;
        });
        Button(errorPanel, "NetRetry", {200, 50}, [this] {
            errorPanel->SetActive(false);
            ++retriesPressed;
            // A check that fails again at once shows the panel again within the same frame.
            if (failAgainAtOnce) errorPanel->SetActive(true);
        });
        prompt->SetActive(false);
        errorPanel->SetActive(false);
        info.v_NeedDownSize = 45 * 1048576;
    }
    ~UpdateMonitorTest() override { Engine::Input::Reset(); }

    void Button(Ref<SceneObject> panel, const std::string& name, glm::vec2 at, std::function<void()> onClick) {
        Ref<SceneObject> button = Engine::Testing::PlaceRect(panel, name, at, {200, 80});
        button->AddComponent<Engine::ColorRect>();
        button->AddComponent<Engine::Button>()->onClick.AddListener(std::move(onClick));
    }

    // Frames as `vela run` runs them, until the monitor stops or `frames` have run.
    void RunFrames(UpdateMonitor& monitor, int frames) {
        for (int i = 0; i < frames && monitor.Result() == UpdateMonitor::Outcome::Running; ++i) {
            monitor.BeforeFrame();
            engine->Step();
            monitor.AfterFrame(engine->Time());
        }
    }

    Scence::Launch::ResCheckData info;
    Ref<SceneObject> prompt, errorPanel;
    int retriesPressed = 0;
    bool failAgainAtOnce = false;
    std::FILE* out = std::tmpfile();
    UpdateConsole console{{.out = out}};
    Engine::LogCapture log;
};

TEST_F(UpdateMonitorTest, ThePromptIsAnsweredByTheFlagsOrDeclinedWhenNobodyCanAnswer) {
    struct Case {
        std::optional<bool> confirm;
        int answer;
        UpdateMonitor::Outcome outcome;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {true, 0, UpdateMonitor::Outcome::Running, 0, "vela run: downloading the update of 45.00 MB"},
        {false, 1, UpdateMonitor::Outcome::Declined, 3, "vela run: the update was declined; nothing was downloaded"},
        {std::nullopt, 1, UpdateMonitor::Outcome::Declined, 3, "Pass --yes to download it"},
    };
    for (const Case& c : cases) {
        info.v_UpDataBasicResChoose = -1;
        UpdateMonitor monitor(info, {.confirmUpdate = c.confirm}, console);
        RunFrames(monitor, 5);
        EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "nothing is answered before the prompt shows";
        prompt->SetActive(true);
        RunFrames(monitor, 10);
        EXPECT_EQ(info.v_UpDataBasicResChoose, c.answer) << c.confirm.value_or(-1);
        EXPECT_FALSE(prompt->ActiveSelf());
        EXPECT_EQ(monitor.Result(), c.outcome);
        EXPECT_EQ(monitor.ExitCode(), c.exitCode);
        EXPECT_TRUE(log.Contains(c.message) ||
                    ::testing::Matches(::testing::Contains(HasSubstr(c.message)))(log.Messages()))
            << c.message;
        prompt->SetActive(false);
    }
}

TEST_F(UpdateMonitorTest, NetworkErrorsAreRetriedUpToTheLimitThenTheRunStops) {
    for (bool again : {false, true}) {
        failAgainAtOnce = again;
        retriesPressed = 0;
        UpdateMonitor monitor(info, {.retries = 2}, console);
        for (int error = 0; error < 3 && monitor.Result() == UpdateMonitor::Outcome::Running; ++error) {
            errorPanel->SetActive(true);
            RunFrames(monitor, UpdateMonitor::kAnswerFrames + 10);
        }
        EXPECT_EQ(retriesPressed, 2) << (again ? "shown again within the frame of the retry" : "shown anew");
        EXPECT_EQ(monitor.Result(), UpdateMonitor::Outcome::NetworkError);
        EXPECT_EQ(monitor.ExitCode(), 4);
        EXPECT_THAT(log.Messages(), ::testing::Contains(HasSubstr("after 2 retries")));
        errorPanel->SetActive(false);
    }
    UpdateMonitor noRetries(info, {}, console);
    errorPanel->SetActive(true);
    RunFrames(noRetries, 5);
    EXPECT_EQ(noRetries.ExitCode(), 4);
    EXPECT_THAT(log.Messages(), ::testing::Contains(HasSubstr("pass --retry N")));
}

// On a terminal the question is asked and the typed line answers it; the frames go on meanwhile.
TEST_F(UpdateMonitorTest, ATerminalAnswerIsTypedWithoutHoldingTheFrames) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    UpdateConsole terminal({.out = out, .inputFd = pipeEnds[0], .outIsTerminal = true, .inputIsTerminal = true});
    UpdateMonitor monitor(info, {.interactive = terminal.Interactive()}, terminal);
    prompt->SetActive(true);
    RunFrames(monitor, 20);
    EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "waiting for the typed answer";
    ASSERT_EQ(::write(pipeEnds[1], "maybe\n", 6), 6);
    RunFrames(monitor, 5);
    EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "neither yes nor no: asked again";
    ASSERT_EQ(::write(pipeEnds[1], " Y\n", 3), 3);
    RunFrames(monitor, 5);
    EXPECT_EQ(info.v_UpDataBasicResChoose, 0);
    EXPECT_EQ(monitor.Result(), UpdateMonitor::Outcome::Running);

    // The error panel, and the input closed: no answer will come, so the run stops.
    errorPanel->SetActive(true);
    ::close(pipeEnds[1]);
    RunFrames(monitor, 5);
    EXPECT_EQ(retriesPressed, 0);
    EXPECT_EQ(monitor.ExitCode(), 4);
    ::close(pipeEnds[0]);
    std::fflush(out);
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    EXPECT_THAT(text, HasSubstr("The update needs 45.00 MB. Download it? [y/n] "));
    EXPECT_THAT(text, HasSubstr("Please answer y or n: "));
    EXPECT_THAT(text, HasSubstr("Retry? [y/n] "));
}

TEST(UpdateAnswersTest, TypedAnswers) {
    const std::pair<std::string, std::optional<bool>> cases[] = {
        {"y", true}, {"YES", true}, {" yes \r", true}, {"n", false}, {"No", false},
        {"", std::nullopt}, {"yess", std::nullopt}, {"y n", std::nullopt}, {"\x1b[A", std::nullopt},
    };
    for (const auto& [line, answer] : cases) EXPECT_EQ(UpdateAnswers::ParseYesNo(line), answer) << line;
}

}  // namespace
}  // namespace Vela::App
