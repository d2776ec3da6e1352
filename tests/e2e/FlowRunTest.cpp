// The sample's client flow against the release folder on a real nginx, stopped at named points of
// the flow instead of after a guessed number of frames; and the stop points' errors.

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "support/NginxServer.h"
#include "RunVela.h"
#include "TempFolder.h"

namespace Vela::Testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path kSample = std::filesystem::path(VELA_SOURCE_DIR) / "sample";

// Whether the lines appear in `output` in this order.
bool InOrder(const std::string& output, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = output.find(line, at);
        if (at == std::string::npos) return false;
        at += line.size();
    }
    return true;
}

class FlowRunTest : public ::testing::Test {
protected:
    RunResult Run(const NginxServer& server, const std::string& extra) const {
        return RunVela("run --package " + Quote(folder / "v1/package") + " --sandbox " + Quote(folder / "sandbox") +
                       " --url " + server.Url("DEMOCHANNEL0001/") + " --yes " + extra);
    }
    TempFolder folder;
};

TEST_F(FlowRunTest, TheUpdatedSampleRunsToEachNamedPointOnNginx) {
    if (!NginxServer::Program()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps installs nginx-light)";
    ASSERT_EQ(RunVela("pack " + Quote(kSample) + " " + Quote(folder / "v1") + " --version 1.0.0.1 --split").exitCode, 0);
    // The update changes a script: the run must show the new one ran.
    std::filesystem::copy(kSample, folder / "source", std::filesystem::copy_options::recursive);
    {
        std::ifstream in(folder / "source/Lua/Main.lua");
        std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        script.replace(script.find("\"Vela sample\""), 13, "\"Vela sample 1.0.0.2\"");
        std::ofstream(folder / "source/Lua/Main.lua") << script;
    }
    ASSERT_EQ(RunVela("pack " + Quote(folder / "source") + " " + Quote(folder / "v2") + " --version 1.0.0.2 --split")
                  .exitCode,
              0);
    NginxServer nginx(folder / "v2/server", folder / "nginx");
    ASSERT_TRUE(nginx.Started()) << nginx.Failure();

    RunResult run = Run(nginx, "--stop-at first-window");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"info: flow point: extracted\n", "info: flow point: downloaded\n",
                                     "info: GameManager OnResourceInited\n", "info: Client.Start: Vela sample 1.0.0.2\n",
                                     "info: flow point: lua-start\n", "info: LoginWindow: 3 servers listed\n",
                                     "info: flow point: first-window\n", "info: vela run: stopped at first-window\n"}))
        << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("lua error")));
    EXPECT_EQ(ReadFile(folder / "sandbox/ver.txt"), "1.0.0.2");

    // The same sandbox again: versions equal, nothing fetched but the version file; the run ends at
    // the game start.
    run = Run(nginx, "--stop-at game-start");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("vela run: stopped at game-start"));
    EXPECT_THAT(run.output, HasSubstr("downloaded nothing"));

    // The sample walks on to its logout; every step it cannot take in this build says why.
    run = Run(nginx, "--stop-at logout");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* point : {"sdk-login", "login", "connected"})
        EXPECT_THAT(run.output, ContainsRegex(std::string("flow (point|skip): ") + point)) << point;
    EXPECT_THAT(run.output, HasSubstr("vela run: stopped at logout"));

    // A point that is never reported: the run ends at its limit and says so.
    run = Run(nginx, "--stop-at never-reported --frames 30");
    EXPECT_EQ(run.exitCode, 6) << run.output;
    EXPECT_THAT(run.output, HasSubstr("the run ended before the stop point \"never-reported\" was reached"));
}

TEST_F(FlowRunTest, BadStopPointsAreCommandLineErrors) {
    for (const char* value : {"", "First", "login:0", "login:x", "a b", "login:1001"}) {
        RunResult run = RunVela("run --package . --sandbox " + Quote(folder / "s") + " --url http://127.0.0.1:1/X/ "
                                "--stop-at '" + std::string(value) + "'");
        EXPECT_EQ(run.exitCode, 2) << value << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("--stop-at")) << value;
    }
}

}  // namespace
}  // namespace Vela::Testing
