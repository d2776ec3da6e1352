// `vela demo` as a new user runs it: the whole flow in one command, read back from --json; its
// folder removed (or kept), its servers and client stopped on Ctrl-C.

#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "RunVela.h"
#include "TempFolder.h"
#include "VelaProcess.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;

// The demo's JSON on stdout (stderr dropped); its folder goes under `tmp`.
nlohmann::json Demo(const std::filesystem::path& tmp, const std::string& arguments, int& exitCode) {
    const std::string command = "env TMPDIR=" + Quote(tmp) + " " + std::string(VELA_BINARY) + " demo --json " +
                                arguments + " </dev/null 2>/dev/null";
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
    const int status = ::pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return nlohmann::json::parse(text, nullptr, false);
}

std::vector<std::filesystem::path> DemoFolders(const std::filesystem::path& tmp) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
        if (entry.path().filename().string().starts_with("vela-demo-")) folders.push_back(entry.path());
    return folders;
}

TEST(DemoTest, TheWholeFlowRunsAndIsReportedAsJson) {
    TempFolder tmp;
    int exitCode = -1;
    const nlohmann::json result = Demo(tmp.Path(), "", exitCode);
    ASSERT_TRUE(result.is_object()) << result;
    EXPECT_EQ(exitCode, 0) << result.dump(2);
    EXPECT_EQ(result["ok"], true) << result.dump(2);
    // The stages in flow order, none missing or failed.
    const std::vector<std::string> order = {"pack", "update server", "game servers", "extraction", "version check",
                                            "base pass", "download", "game start", "lua", "sdk login",
                                            "login check", "game server", "first window", "logout",
                                            "second check", "quit"};
    std::vector<std::string> names;
    for (const nlohmann::json& stage : result["stages"]) {
        names.push_back(stage["name"]);
        EXPECT_NE(stage["status"], "failed") << stage.dump();
        EXPECT_GE(stage["seconds"].get<double>(), 0.0) << stage.dump();
    }
    EXPECT_EQ(names, order);
    // Every piece of the flow is in this build: nothing may be skipped.
    for (const nlohmann::json& stage : result["stages"]) EXPECT_EQ(stage["status"], "ok") << stage.dump();
    // The game server took part: login, chat and heartbeat went both ways, and the delay was timed.
    EXPECT_GE(result["messages"]["sent"].get<int>(), 3) << result.dump(2);
    EXPECT_GE(result["messages"]["received"].get<int>(), 3) << result.dump(2);
    EXPECT_GT(result["roundTripMs"].get<double>(), 0.0) << result.dump(2);
    // The update carries a 16 MB file; the second check fetches the version file only.
    EXPECT_GT(result["downloaded"]["bytes"].get<std::uint64_t>(), 16u * 1024 * 1024);
    EXPECT_GE(result["downloaded"]["files"].get<int>(), 3);
    EXPECT_LE(result["secondCheck"]["files"].get<int>(), 2);
    EXPECT_LT(result["secondCheck"]["bytes"].get<std::uint64_t>(), 4096u);
    EXPECT_FALSE(result.contains("folder"));
    EXPECT_TRUE(DemoFolders(tmp.Path()).empty()) << "the demo's folder is removed";
}

TEST(DemoTest, KeepLeavesTheFolderAndAFailureSaysWhatFailed) {
    TempFolder tmp;
    int exitCode = -1;
    const nlohmann::json kept = Demo(tmp.Path(), "--keep", exitCode);
    ASSERT_EQ(exitCode, 0) << kept.dump(2);
    const std::filesystem::path folder = kept["folder"].get<std::string>();
    EXPECT_EQ(DemoFolders(tmp.Path()), std::vector<std::filesystem::path>{folder});
    EXPECT_EQ(ReadFile(folder / "sandbox/ver.txt"), "1.0.0.2");
    EXPECT_THAT(ReadFile(folder / "client.log"), HasSubstr("Client.Start: Vela sample, updated to 1.0.0.2"));
    // Throw-away settings, the user's alone.
    EXPECT_EQ(std::filesystem::status(folder / "settings.json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A sample whose pack fails: the stage and the reason, exit code 1, nothing left behind.
    std::filesystem::create_directories(tmp / "broken/Lua");
    std::ofstream(tmp / "broken/bundles.json") << "{";
    const nlohmann::json failed = Demo(tmp.Path(), "--sample " + Quote(tmp / "broken"), exitCode);
    EXPECT_EQ(exitCode, 1);
    ASSERT_TRUE(failed.is_object());
    EXPECT_EQ(failed["ok"], false);
    EXPECT_THAT(failed["error"].get<std::string>(), HasSubstr("pack: "));
    EXPECT_EQ(DemoFolders(tmp.Path()).size(), 1u) << "only the kept one";

    RunResult bad = RunVela("demo --bogus");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_THAT(bad.output, HasSubstr("unknown option"));
    RunResult help = RunVela("demo --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"--json", "--keep", "--sample"}) EXPECT_THAT(help.output, HasSubstr(text));
}

// Whether a process other than the test's children lists `text` on its command line.
bool SomeProcessNames(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        if (cmdline != "<missing>" && cmdline.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(DemoTest, CtrlCStopsTheClientAndTheServersAndRemovesTheFolder) {
    TempFolder tmp;
    VelaProcess demo({"demo"}, VelaProcess::Read::Stderr, {"TMPDIR=" + tmp.Path().string()});
    const std::optional<std::string> running = demo.ReadUntil("the client runs from an empty sandbox in ");
    ASSERT_TRUE(running) << "the demo ended before its client ran";
    const std::string folder = running->substr(running->find(" in ") + 4);
    demo.Signal(SIGINT);
    EXPECT_EQ(demo.Wait(), 130);
    EXPECT_FALSE(SomeProcessNames(tmp.Path().string())) << "a child of the demo outlived it";
    EXPECT_TRUE(DemoFolders(tmp.Path()).empty()) << folder;
}

}  // namespace
}  // namespace Vela::Testing
