// How `vela run` answers the update window: a window made of real UI objects (panels, buttons
// under a canvas, the event system) whose buttons do what the update window's do, clicked through
// injected pointer input on the virtual clock.

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "TempFolder.h"
#include "engine/EngineFixture.h"
#include "engine/core/Application.h"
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
using ::testing::Not;

// Stands in for the update window. A test shows `prompt` or `errorPanel`, runs frames, and the
// monitor answers by clicking a button; the button's listener then writes to `info` or counts a
// retry. Tests read the outcome from those fields, the monitor, the captured log and the printed
// text.
class UpdateMonitorTest : public Engine::Testing::EngineTest {
protected:
    UpdateMonitorTest() {
        // Input state is shared by the whole program, so it is reset here and in the destructor; a
        // press left over from one test must not reach the next.
        Engine::Input::Reset();
        // The panels start at (100, 100) and measure 600 by 400, so they and their buttons lie
        // within this screen and can be clicked.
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
            // In this field 0 accepts the download, 1 declines it, and the tests use -1 for no
            // answer yet.
            info.v_UpDataBasicResChoose = 0;
        });
        Button(prompt, "UpdateCancel", {350, 50}, [this] {
            prompt->SetActive(false);
            info.v_UpDataBasicResChoose = 1;
            // The tip is set in the same click that declines, so it arrives just as the run is
            // about to end.
            info.v_ForceReflash_WinResCheck_Tips_Content = "更新失败！";
        });
        Button(errorPanel, "NetRetry", {200, 50}, [this] {
            errorPanel->SetActive(false);
            ++retriesPressed;
            // Engine time, not wall-clock time, so the waits can be measured without really
            // waiting.
            retryTimes.push_back(engine->Time());
            // A check that fails again at once shows the panel again within the same frame.
            if (failAgainAtOnce) errorPanel->SetActive(true);
        });
        // Both panels start hidden; each test decides when one appears.
        prompt->SetActive(false);
        errorPanel->SetActive(false);
        // 45 * 1048576 bytes is what the messages show as "45.00 MB".
        info.v_NeedDownSize = 45 * 1048576;
    }
    ~UpdateMonitorTest() override { Engine::Input::Reset(); }

    void Button(Ref<SceneObject> panel, const std::string& name, glm::vec2 at, std::function<void()> onClick) {
        Ref<SceneObject> button = Engine::Testing::PlaceRect(panel, name, at, {200, 80});
        // The button gets a visible graphic as well, giving the pointer something to hit.
        button->AddComponent<Engine::ColorRect>();
        button->AddComponent<Engine::Button>()->onClick.AddListener(std::move(onClick));
    }

    // Frames as `vela run` runs them, until the monitor stops or `frames` have run.
    void RunFrames(UpdateMonitor& monitor, int frames) {
        // The outcome is checked before each frame, so no frame runs after the monitor has
        // stopped.
        for (int i = 0; i < frames && monitor.Result() == UpdateMonitor::Outcome::Running; ++i) {
            monitor.BeforeFrame();
            engine->Step();
            monitor.AfterFrame(engine->Time());
        }
        // Finish is called only for a stopped monitor. One that is still running can be passed to
        // RunFrames again, which the tests do to go on after changing a panel.
        if (monitor.Result() != UpdateMonitor::Outcome::Running) monitor.Finish(engine->Time());
    }

    std::string Printed() const {
        // Pushes buffered output into the file before the position goes back to the start. Reading
        // moves the position that the console also writes at, so call this after the last output;
        // it returns at most 65536 bytes.
        std::fflush(out);
        std::rewind(out);
        std::string text(1 << 16, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), out));
        return text;
    }

    // The link between window and monitor: the buttons write here, and each monitor is built over
    // this same object.
    Scence::Launch::ResCheckData info;
    Ref<SceneObject> prompt, errorPanel;
    int retriesPressed = 0;
    std::vector<double> retryTimes;
    bool failAgainAtOnce = false;
    // Declared before `console`, whose initialiser uses it; members are initialised in the order
    // of declaration.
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
    // Accepting leaves the run going with exit code 0, while declining ends it with 3. Without a
    // flag the monitor declines too, but its message names the flag that would accept.
    const Case cases[] = {
        {true, 0, UpdateMonitor::Outcome::Running, 0, "vela run: downloading the update of 45.00 MB"},
        {false, 1, UpdateMonitor::Outcome::Declined, 3, "vela run: the update was declined; nothing was downloaded"},
        {std::nullopt, 1, UpdateMonitor::Outcome::Declined, 3, "Pass --yes to download it"},
    };
    for (const Case& c : cases) {
        // Puts the field back to unanswered, since the case before left its answer in it.
        info.v_UpDataBasicResChoose = -1;
        UpdateMonitor monitor(info, {.confirmUpdate = c.confirm}, console);
        // The prompt is still hidden in these frames, so an answer here would come from the
        // monitor acting too early.
        RunFrames(monitor, 5);
        EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "nothing is answered before the prompt shows";
        prompt->SetActive(true);
        RunFrames(monitor, 10);
        EXPECT_EQ(info.v_UpDataBasicResChoose, c.answer) << c.confirm.value_or(-1);
        // The panel is hidden by its own button, which shows that a click took place and the field
        // was not simply written.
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
    // After a failed retry the panel can come back in a later frame or in the very frame of the
    // click. In the second form the monitor never sees it hidden between frames, yet it has to
    // count a new error.
    for (bool again : {false, true}) {
        failAgainAtOnce = again;
        retriesPressed = 0;
        UpdateMonitor monitor(info, {.retries = 2}, console);
        // With two retries allowed, the third error is the one that stops the run. The 60 * 3
        // frames are three seconds at 60 frames a second, longer than the longest wait of 2 s.
        for (int error = 0; error < 3 && monitor.Result() == UpdateMonitor::Outcome::Running; ++error) {
            errorPanel->SetActive(true);
            // Each retry waits its delay first (1 s, then 2 s).
            RunFrames(monitor, UpdateMonitor::kAnswerFrames + 60 * 3);
        }
        EXPECT_EQ(retriesPressed, 2) << (again ? "shown again within the frame of the retry" : "shown anew");
        EXPECT_EQ(monitor.Result(), UpdateMonitor::Outcome::NetworkError);
        EXPECT_EQ(monitor.ExitCode(), 4);
        EXPECT_THAT(log.Messages(), ::testing::Contains(HasSubstr("after 2 retries")));
        errorPanel->SetActive(false);
    }
    // The default options allow no retry, so the first error ends the run within a few frames and
    // the message points to the option.
    UpdateMonitor noRetries(info, {}, console);
    errorPanel->SetActive(true);
    RunFrames(noRetries, 5);
    EXPECT_EQ(noRetries.ExitCode(), 4);
    EXPECT_THAT(log.Messages(), ::testing::Contains(HasSubstr("pass --retry N")));
}

// A server that is down is not asked again at once: 1 s before the first retry, doubling up to
// 30 s, or the delay given.
TEST_F(UpdateMonitorTest, RetriesWaitOneSecondDoublingOrTheDelayGiven) {
    struct Case {
        std::optional<double> delay;
        long retries;
        std::vector<double> waits;
    };
    // Doubling would give 32 after 16, which the limit cuts to 30. A given delay is used as it is
    // and does not double: 0.5 stays 0.5.
    const Case cases[] = {
        {std::nullopt, 7, {1, 2, 4, 8, 16, 30, 30}},
        {0.5, 3, {0.5, 0.5, 0.5}},
    };
    // The panel comes back by itself after each click, so a single RunFrames call goes through all
    // the retries.
    failAgainAtOnce = true;
    for (const Case& c : cases) {
        retryTimes.clear();
        UpdateMonitor monitor(info, {.retries = c.retries, .retryDelaySeconds = c.delay}, console);
        errorPanel->SetActive(true);
        double shownAt = engine->Time();
        // 120 seconds of frames leave room for the longest case, whose waits add up to 91 seconds.
        // The loop ends early once the monitor gives up.
        RunFrames(monitor, 60 * 120);
        // The loop below indexes both lists, so their sizes have to agree first.
        ASSERT_EQ(retryTimes.size(), c.waits.size());
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            // Shown again within the frame of the retry; counted as asked again after the answer frames.
            const double asked = i == 0 ? shownAt : retryTimes[i - 1] + (UpdateMonitor::kAnswerFrames + 1) / 60.0;
            // Give or take the frames of noticing the panel and of the click (press, then release).
            EXPECT_NEAR(retryTimes[i] - asked, c.waits[i], 5 / 60.0) << "retry " << i + 1;
        }
        EXPECT_EQ(monitor.ExitCode(), 4);
        errorPanel->SetActive(false);
    }
}

// A sandbox that cannot be written fails the check with its network event; retrying cannot help,
// and the last line names the real cause.
TEST_F(UpdateMonitorTest, AnUnwritableSandboxStopsTheRunNamingTheCause) {
    Vela::Testing::TempFolder folder;
    // A plain file where the sandbox folder should be makes writes fail with "Not a directory",
    // even for a user whom permission bits would not stop.
    std::ofstream(folder / "not-a-folder") << "x";
    Engine::Application::SetSandboxPath(folder / "not-a-folder");
    UpdateMonitor monitor(info, {.retries = 5}, console);
    errorPanel->SetActive(true);
    RunFrames(monitor, 60 * 3);
    // Five retries were allowed, so a count of zero shows that the cause was recognised before the
    // first one was used up.
    EXPECT_EQ(retriesPressed, 0);
    EXPECT_EQ(monitor.Result(), UpdateMonitor::Outcome::SandboxUnwritable);
    EXPECT_EQ(monitor.ExitCode(), 1);
    // Guards the calls to back() below, which need a message to exist.
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_THAT(log.Messages().back(), HasSubstr("cannot be written (Not a directory)"));
    // The usual hint would mislead here, because retrying cannot make the path writable.
    EXPECT_THAT(log.Messages().back(), Not(HasSubstr("--retry")));

    // The counterpart: the same panel with a sandbox that takes writes has to lead to an ordinary
    // retry.
    Engine::Application::SetSandboxPath(folder.Path());
    errorPanel->SetActive(false);
    UpdateMonitor writable(info, {.retries = 1, .retryDelaySeconds = 0.1}, console);
    errorPanel->SetActive(true);
    // Half a second of frames covers the delay of 0.1 s and the click.
    RunFrames(writable, 30);
    EXPECT_EQ(retriesPressed, 1) << "a sandbox that takes writes: an ordinary network error";
}

TEST_F(UpdateMonitorTest, TheLastTipIsPrintedBeforeTheRunStops) {
    UpdateMonitor monitor(info, {.confirmUpdate = false}, console);
    prompt->SetActive(true);
    RunFrames(monitor, 10);
    ASSERT_EQ(monitor.ExitCode(), 3);
    // The cancel button sets this text in the click that ends the run, so it would be lost if the
    // monitor stopped without printing once more.
    EXPECT_THAT(Printed(), HasSubstr("更新失败！"));
}

TEST_F(UpdateMonitorTest, AQuestionLeftWithoutAnAnswerIsKnown) {
    // The pipe plays the keyboard: the console reads one end and the test types into the other.
    // The two terminal flags are set by hand, as a pipe is no terminal.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    UpdateConsole terminal({.out = out, .inputFd = pipeEnds[0], .outIsTerminal = true, .inputIsTerminal = true});
    UpdateMonitor monitor(info, {.interactive = true}, terminal);
    RunFrames(monitor, 3);
    // The prompt has not been shown, so there is no question to leave open.
    EXPECT_FALSE(monitor.QuestionUnanswered());
    prompt->SetActive(true);
    RunFrames(monitor, 10);
    EXPECT_TRUE(monitor.QuestionUnanswered()) << "asked on the terminal, not answered";
    ASSERT_EQ(::write(pipeEnds[1], "y\n", 2), 2);
    RunFrames(monitor, 5);
    // The typed line settles the question, so the same monitor no longer reports one.
    EXPECT_FALSE(monitor.QuestionUnanswered());

    UpdateMonitor waiting(info, {.retries = 1}, console);
    errorPanel->SetActive(true);
    // Five frames are far less than the first delay of one second, so the retry is still pending.
    RunFrames(waiting, 5);
    EXPECT_TRUE(waiting.QuestionUnanswered()) << "a retry still waiting for its delay";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// On a terminal the question is asked and the typed line answers it; the frames go on meanwhile.
TEST_F(UpdateMonitorTest, ATerminalAnswerIsTypedWithoutHoldingTheFrames) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    UpdateConsole terminal({.out = out, .inputFd = pipeEnds[0], .outIsTerminal = true, .inputIsTerminal = true});
    // Whether to ask is taken from the console itself, which was told that both its ends are
    // terminals.
    UpdateMonitor monitor(info, {.interactive = terminal.Interactive()}, terminal);
    prompt->SetActive(true);
    // The call returns after its twenty frames with the pipe still empty; a blocking read would
    // hang the test here.
    RunFrames(monitor, 20);
    EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "waiting for the typed answer";
    ASSERT_EQ(::write(pipeEnds[1], "maybe\n", 6), 6);
    RunFrames(monitor, 5);
    EXPECT_EQ(info.v_UpDataBasicResChoose, -1) << "neither yes nor no: asked again";
    // Blanks around the answer and its letter case do not matter.
    ASSERT_EQ(::write(pipeEnds[1], " Y\n", 3), 3);
    RunFrames(monitor, 5);
    EXPECT_EQ(info.v_UpDataBasicResChoose, 0);
    // Accepting does not end the run, so this monitor can go on to meet the error panel below.
    EXPECT_EQ(monitor.Result(), UpdateMonitor::Outcome::Running);

    // The error panel, and the input closed: no answer will come, so the run stops.
    errorPanel->SetActive(true);
    ::close(pipeEnds[1]);
    // With the writing end closed, reading the pipe gives end of file rather than "nothing yet",
    // which is how the monitor can tell that waiting is pointless.
    RunFrames(monitor, 5);
    EXPECT_EQ(retriesPressed, 0);
    // The missing answer counts as no retry, so the run ends as a network error does.
    EXPECT_EQ(monitor.ExitCode(), 4);
    ::close(pipeEnds[0]);
    // `terminal` writes to the same file as the fixture's console, so the questions are read back
    // from `out`.
    std::fflush(out);
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    // The three texts cover the first question, the repeat after "maybe" and the question of the
    // error panel.
    EXPECT_THAT(text, HasSubstr("The update needs 45.00 MB. Download it? [y/n] "));
    EXPECT_THAT(text, HasSubstr("Please answer y or n: "));
    EXPECT_THAT(text, HasSubstr("Retry? [y/n] "));
}

TEST(UpdateAnswersTest, TypedAnswers) {
    const std::pair<std::string, std::optional<bool>> cases[] = {
        {"y", true}, {"YES", true}, {" yes \r", true}, {"n", false}, {"No", false},
        {"", std::nullopt}, {"yess", std::nullopt}, {"y n", std::nullopt}, {"\x1b[A", std::nullopt},
    };
    // Letter case and surrounding blanks, a carriage return among them, are ignored, but the rest
    // has to be a whole answer: "yess" and "y n" start like a yes and still give none. No answer
    // is kept apart from no, so that the question can be asked again.
    for (const auto& [line, answer] : cases) EXPECT_EQ(UpdateAnswers::ParseYesNo(line), answer) << line;
}

}  // namespace
}  // namespace Vela::App
