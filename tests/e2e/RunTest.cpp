// Runs the `vela` program the way a developer does and reads its log.

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "TempFolder.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct RunResult {
    int exitCode = -1;
    std::string log;
};

// Runs `vela <arguments>` with stderr (the log) captured.
RunResult RunVela(const std::string& arguments) {
    std::string command = std::string(VELA_BINARY) + " " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.log.append(buffer, read);
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class RunTest : public ::testing::Test {
protected:
    std::string BaseArguments() const {
        return "run --package " + Quote(std::filesystem::path(VELA_SOURCE_DIR) / "sample/package") + " --sandbox " +
               Quote(folder / "sandbox") + " --url http://127.0.0.1:1/DEMOCHANNEL0001/";
    }
    TempFolder folder;
};

TEST_F(RunTest, BootsTheSamplePackageToTheUpdateSceneInOrder) {
    RunResult run = RunVela(BaseArguments() + " --frames 5 --trace --log-file " + Quote(folder / "run.log"));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const char* expected[] = {"scene \"Boot\" loaded",
                              "registered manager LuaManager",
                              "registered manager SoundManager",
                              "registered manager ResourceManager",
                              "registered manager ThreadManager",
                              "registered manager GameManager",
                              "registered manager SDKManager",
                              "scene \"ResUpdate\" loaded",
                              "vela run: stopped after 5 frames"};
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.log;
        at = found;
    }
    std::ifstream file(folder / "run.log");
    std::stringstream fileText;
    fileText << file.rdbuf();
    EXPECT_EQ(fileText.str(), run.log) << "the log file holds the same lines";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sandbox"));
}

TEST_F(RunTest, BadInputGivesOneClearErrorAndANonZeroExit) {
    std::ofstream(folder / "settings.json") << R"({"FtpPassword": "short"})";
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {BaseArguments() + " --settings " + Quote(folder / "settings.json"), 1, "FtpPassword"},
        {BaseArguments() + " --settings " + Quote(folder / "missing.json"), 1, "missing.json"},
        {"run --package " + Quote(folder / "nowhere") + " --sandbox " + Quote(folder / "s") +
             " --url http://127.0.0.1:1/DEMOCHANNEL0001/",
         1, "does not exist"},
        {BaseArguments() + " --frames 2 --seconds 1", 2, "excludes"},
        {"run --sandbox x --url y", 2, "--package is required"},
    };
    for (const Case& c : cases) {
        RunResult run = RunVela(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.log;
        EXPECT_THAT(run.log, HasSubstr(c.message)) << c.arguments;
        EXPECT_THAT(run.log, Not(HasSubstr("registered manager"))) << "nothing started";
    }
}

}  // namespace
}  // namespace Vela::Testing
