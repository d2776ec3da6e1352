/*
 * Writes through the process-wide log and checks where each message arrives: in the log file, with
 * listeners and in the capture. The file and the listeners are shared state, so tests close the
 * file before reading it and remove each listener they added.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "engine/core/Log.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Returns the lines without their line ends; a file that cannot be opened gives an empty list.
std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the log file is closed before
    // its folder goes, even when an assertion ended the test early.
    ~LogTest() override { Log::CloseFile(); }
    Vela::Testing::TempFolder folder;
    LogCapture capture;  // keeps the console quiet
};

TEST_F(LogTest, AFileLineIsTheMessageAloneAndReopeningAppends) {
    const auto path = folder / "client.log";
    ASSERT_TRUE(Log::SetFile(path));
    Log::Info("booting");
    Log::Warning("slow frame");
    Log::Error("资源加载失败");
    Log::CloseFile();
    Log::Info("not in the file");
    ASSERT_TRUE(Log::SetFile(path));
    Log::Info("again");
    Log::CloseFile();
    EXPECT_THAT(FileLines(path), ElementsAre("booting", "slow frame", "资源加载失败", "again"));
}

TEST_F(LogTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    // Creates only "logs"; the second case needs its parent folder to be absent.
    std::filesystem::create_directories(folder / "logs");
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {folder / "logs", "it is a folder, not a file"},
        {folder / "missing-folder/client.log", "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        Status opened = Log::SetFile(path);
        ASSERT_FALSE(opened) << path;
        EXPECT_EQ(opened.Error(), "cannot open the log file " + path.string() + ": " + reason);
    }
    // A failed attempt must not leave a file behind in the folder it was pointed at.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "logs"));
}

TEST_F(LogTest, ListenersHearLevelAndMessageUntilRemoved) {
    std::vector<std::pair<LogLevel, std::string>> heard;
    Log::ListenerId id = Log::AddListener([&](LogLevel level, std::string_view message) {
        // Copied into a string, since the view need not stay valid after the call.
        heard.emplace_back(level, std::string(message));
    });
    Log::Warning("low memory");
    Log::RemoveListener(id);
    Log::Error("after removal");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, LogLevel::Warning);
    EXPECT_EQ(heard[0].second, "low memory");
    // The capture still hears the second message, so it was logged and only the removed listener
    // missed it.
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"after removal"});
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    const auto path = folder / "threads.log";
    ASSERT_TRUE(Log::SetFile(path));
    // Atomic because the listener may run on the logging threads.
    std::atomic<int> heard{0};
    Log::ListenerId id = Log::AddListener([&](LogLevel, std::string_view) { ++heard; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& thread : threads) thread.join();
    Log::RemoveListener(id);
    Log::CloseFile();
    std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), 800u);
    // Four threads with 200 messages each give 800 lines; two messages mixed into one line would
    // fail the pattern, which must match the whole line.
    for (const std::string& line : lines) EXPECT_THAT(line, ::testing::MatchesRegex("thread [0-3] line [0-9]+"));
    EXPECT_EQ(heard, 800);
}

}  // namespace
}  // namespace Vela::Engine::Testing
