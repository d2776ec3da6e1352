// `vela pack` as a developer runs it: the sample game packed, its package installed into a fresh
// sandbox and checked against the same pack's server release on a real nginx up to the game
// start; then an update packed from a changed copy arrives. And the command's errors.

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
constexpr const char* kServerRoot = "server/DEMOCHANNEL0001/Android/assetbundles";

class PackRunTest : public ::testing::Test {
protected:
    RunResult Run(const std::filesystem::path& package, const NginxServer& server) const {
        return RunVela("run --package " + Quote(package) + " --sandbox " + Quote(folder / "sandbox") +
                       " --url " + server.Url("DEMOCHANNEL0001/") + " --yes --frames 240");
    }
    TempFolder folder;
};

TEST_F(PackRunTest, ThePackedSampleIsExtractedUpdatedAndReachesTheGameStart) {
    if (!NginxServer::Program())
        GTEST_SKIP() << "nginx is not installed (scripts/install-deps installs nginx-light)";
    RunResult pack =
        RunVela("pack " + Quote(kSample) + " " + Quote(folder / "v1") + " --version 1.0.0.1 --split");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    NginxServer same(folder / "v1/server", folder / "nginx-v1");
    ASSERT_TRUE(same.Started()) << same.Failure();
    RunResult run = Run(folder / "v1/package", same);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("GameManager OnResourceInited")) << "the game started";
    // The scripts ran from the packed script bundle: Client.lua's Start opened the login window,
    // whose module got its moments in order and closed the update window.
    EXPECT_THAT(run.output, ContainsRegex("Client.Start: Vela sample\n(.*\n)*LoginWindow.Awake: 2 objects, full "
                                          "screen true\nLoginWindow.OnEnable\n(.*\n)*LoginWindow.Start\n"))
        << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("lua error")));
    EXPECT_THAT(run.output, Not(HasSubstr("不存在")));
    EXPECT_EQ(ReadFile(folder / "sandbox/ver.txt"), "1.0.0.1");
    for (const char* file : {"files.txt", "baseFile.txt", "assetbundles", "resPath.txt", "lua.corvel3d",
                             "assets/resources/windows.corvel3d", "config/notice.txt"})
        EXPECT_EQ(ReadFile(folder / "sandbox" / file), ReadFile(folder / "v1" / kServerRoot / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(folder / "sandbox/assets/res/environments/level/town.corvel3d"))
        << "a split package leaves the rest to on-demand downloads";

    // A changed copy packed as the next version: the same sandbox updates to it.
    std::filesystem::copy(kSample, folder / "source", std::filesystem::copy_options::recursive);
    std::ofstream(folder / "source/config/notice.txt") << "update 1.0.0.2\n";
    pack = RunVela("pack " + Quote(folder / "source") + " " + Quote(folder / "v2") +
                   " --version 1.0.0.2 --split");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    NginxServer next(folder / "v2/server", folder / "nginx-v2");
    ASSERT_TRUE(next.Started()) << next.Failure();
    run = Run(folder / "v1/package", next);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("GameManager OnResourceInited"));
    EXPECT_THAT(run.output, Not(HasSubstr("network error")));
    EXPECT_EQ(ReadFile(folder / "sandbox/ver.txt"), "1.0.0.2");
    EXPECT_EQ(ReadFile(folder / "sandbox/config/notice.txt"), "update 1.0.0.2\n");
    EXPECT_EQ(ReadFile(folder / "sandbox/files.txt"), ReadFile(folder / "v2" / kServerRoot / "files.txt"));
}

TEST_F(PackRunTest, CommandLineAndPackErrorsAreClearWithTheirExitCodes) {
    std::ofstream(folder / "no-key.json") << R"({"CrashReportAppId": "0a1b2c3d4e"})";
    const std::string sample = Quote(kSample), out = Quote(folder / "out");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
        std::string prefix = "";  // before the program: the environment
    };
    const Case cases[] = {
        {"pack " + sample + " " + out, 2, "--version is required"},
        {"pack " + sample, 2, "OUT is required"},
        {"pack " + Quote(folder / "nowhere") + " " + out + " --version 1", 1, "does not exist"},
        {"pack " + sample + " " + out + " --version v", 1, "vela pack: the version \"v\" holds no digit"},
        {"pack " + sample + " " + out + " --version 1 --channel SHORT", 1, "must be 15 upper-case letters"},
        {"pack " + sample + " " + out + " --version 1 --scramble --settings " + Quote(folder / "no-key.json"),
         1, "--scramble needs the setting BundleScrambleKey", "env -u VELA_BUNDLE_SCRAMBLE_KEY "},
        {"pack " + sample + " " + out + " --version 1 --settings " + Quote(folder / "missing.json"), 1,
         "missing.json"},
    };
    for (const Case& c : cases) {
        RunResult run = RunVela(c.arguments, c.prefix);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(folder / "out/server")) << c.arguments;
    }
    // With the key, the same pack goes through.
    RunResult scrambled = RunVela("pack " + sample + " " + out + " --version 1 --scramble",
                                  "env VELA_BUNDLE_SCRAMBLE_KEY=AbcdefghIJ12345 ");
    EXPECT_EQ(scrambled.exitCode, 0) << scrambled.output;
    RunResult help = RunVela("pack --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"SRC", "OUT", "--version", "--split", "--scramble", "--channel", "--settings"})
        EXPECT_THAT(help.output, HasSubstr(text));
}

}  // namespace
}  // namespace Vela::Testing
