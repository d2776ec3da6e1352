/*
 * Checks that the crash reporter leaves a readable report in the sandbox's "crash" folder, both
 * when asked and when an exception goes uncaught. The fixture points the application at a
 * temporary folder before a test starts the reporter, and shuts the reporter down afterwards. The
 * tests then read the report file back and look for the app id, the reason and the recent log
 * lines.
 */
#include <gmock/gmock.h>

#include <exception>
#include <stdexcept>

#include "TempFolder.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "sdk/CrashReporter.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using Sdk::CrashReporter;

class CrashReporterTest : public ::testing::Test {
protected:
    CrashReporterTest() {
        Engine::Application::Reset();
        Engine::Application::SetSandboxPath(folder.Path());
    }
    ~CrashReporterTest() override { CrashReporter::Shutdown(); }

    std::vector<std::filesystem::path> Reports() const {
        std::vector<std::filesystem::path> found;
        // The folder may not exist when nothing was reported, and iterating over a missing
        // directory would throw.
        if (std::filesystem::is_directory(folder / "crash"))
            for (auto& entry : std::filesystem::directory_iterator(folder / "crash")) found.push_back(entry.path());
        return found;
    }
    TempFolder folder;
};

TEST_F(CrashReporterTest, AReportHoldsTheReasonAndTheLatestLogLines) {
    Engine::LogCapture quiet;
    ASSERT_TRUE(CrashReporter::Init("0a1b2c3d4e"));
    for (size_t i = 0; i < CrashReporter::kKeptLines + 5; ++i) Engine::Log::Info("line " + std::to_string(i));
    std::filesystem::path report = CrashReporter::WriteReport("out of memory");
    ASSERT_FALSE(report.empty());
    std::string text = Engine::ReadFile(report).ValueOr("");
    EXPECT_THAT(text, HasSubstr("app 0a1b2c3d4e\nout of memory\n"));
    EXPECT_THAT(text, HasSubstr("line 204\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("line 4\n"))) << "only the latest lines are kept";
}

TEST_F(CrashReporterTest, AMalformedIdStartsNothing) {
    Engine::LogCapture capture;
    EXPECT_FALSE(CrashReporter::Init("not-hex-id"));
    EXPECT_FALSE(CrashReporter::IsStarted());
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Error).size(), 1u);
}

// What the runtime does with an exception that nothing catches.
[[noreturn]] void FailUncaught() {
    // Terminating from inside the catch block keeps the exception current, so a terminate handler
    // can still read its message.
    try {
        throw std::runtime_error("bad state in frame");
    } catch (...) {
        std::terminate();
    }
}

TEST_F(CrashReporterTest, AnUncaughtExceptionWritesAReportBeforeTheProcessEnds) {
    // "fast" forks this very process, so the child writes into this test's sandbox folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            Engine::Log::SetConsole(false);
            CrashReporter::Init("0a1b2c3d4e");
            CrashReporter::EnableExceptionHandler();
            Engine::Log::Info("last words");
            FailUncaught();
        },
        "");
    // The child's memory is gone with it; the file on disk is what the parent can inspect.
    std::vector<std::filesystem::path> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    std::string text = Engine::ReadFile(reports[0]).ValueOr("");
    EXPECT_THAT(text, HasSubstr("uncaught exception: bad state in frame"));
    EXPECT_THAT(text, HasSubstr("last words"));
}

}  // namespace
}  // namespace Vela::Testing
