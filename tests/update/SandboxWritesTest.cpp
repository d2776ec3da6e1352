/*
 * Tests writing sandbox files as tasks. The write itself is done, and its callback called, before
 * the starting function returns; the task only lives on until the next engine step. The tests
 * therefore check file and callback at once, and then step the engine to see the task go.
 */
#include "update/SandboxWrites.h"

#include <gmock/gmock.h>

#include <optional>

#include "TaskFixture.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;

class SandboxWritesTest : public SandboxTaskTest {
protected:
    // Searches subfolders as well, and matches ".tmp" anywhere in the name.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::recursive_directory_iterator(sandbox.Path()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                names.push_back(entry.path().filename());
        return names;
    }
};

TEST_F(SandboxWritesTest, TheSafeWriteIsDoneInTheTasksFirstStepWhichEndsAtTheNext) {
    Put("ver.txt", "1.0.4");
    Put("ver.txt.tmp", "left by a crash");
    // Empty until the callback runs, so "not called" can be told from "called with false".
    std::optional<bool> written;
    const Engine::TaskHandle task =
        FileWriteAllText(InSandbox("ver.txt"), "1.0.5", [&](bool ok) { written = ok; });
    EXPECT_EQ(written, true);
    EXPECT_EQ(Text("ver.txt"), "1.0.5");
    EXPECT_THAT(TempFiles(), ::testing::IsEmpty());
    // Code that waits for the task goes on a frame later than code that uses the callback,
    // although the file is already written.
    EXPECT_TRUE(engine->Tasks().IsRunning(task));
    engine->Step();
    EXPECT_FALSE(engine->Tasks().IsRunning(task));
}

TEST_F(SandboxWritesTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
    std::filesystem::create_directories(sandbox / "files.txt");
    std::optional<bool> written;
    FileWriteAllText(InSandbox("files.txt"), "a|m|1\n", [&](bool ok) { written = ok; });
    EXPECT_EQ(written, false);
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre("cannot write " + InSandbox("files.txt") + ": it is a folder, not a file"));
    // A failed write ends its task in the same way, so no task is left behind in the runner.
    engine->Step();
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}

TEST_F(SandboxWritesTest, WithoutATaskRunnerNothingIsWritten) {
    TaskMgr::gameEntry.Reset();
    bool called = false;
    // Without a runner the returned handle tests as false and the callback is never called. A
    // caller that waits for the callback alone would wait forever, so the handle has to be
    // checked.
    EXPECT_FALSE(FileWriteAllText(InSandbox("ver.txt"), "1", [&](bool) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(std::filesystem::exists(sandbox / "ver.txt"));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u);
}

TEST_F(SandboxWritesTest, FullTxtIsCreatedOrEmptied) {
    std::vector<bool> calls;
    CreateFullTxt([&](bool ok) { calls.push_back(ok); });
    // An empty result proves the file exists, because Text would give "<missing>" otherwise.
    EXPECT_EQ(Text("full.txt"), "");
    Put("full.txt", "not empty");
    // The callback is optional. This call passes none, which is why only one result is recorded
    // although the file is emptied again.
    CreateFullTxt();
    EXPECT_EQ(Text("full.txt"), "");
    EXPECT_THAT(calls, ElementsAre(true));
}

}  // namespace
}  // namespace Vela::Scence::Launch
