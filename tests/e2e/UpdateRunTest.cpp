// `vela run` hot-updates a fresh sandbox from a real nginx: the package is extracted, the server's
// newer release is downloaded, the sandbox's lists become the server's, and the run says so on
// standard output and in its exit code.

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/NginxServer.h"
#include "RunVela.h"
#include "TempFolder.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/PngCodec.h"
#include "support/ReleaseFolder.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Two channels of one release: nginx trickles the first one's files, so a run sees its download
// in progress for as long as it lasts, and serves the second one's at full speed.
constexpr std::string_view kTrickle = "TRICKLECHANNEL1";
constexpr std::string_view kFast = "RELEASECHANNEL1";

Release Version(std::string version, std::vector<ReleaseFile> files) {
    Release release;
    release.version = std::move(version);
    for (const ReleaseFile& file : files) release.baseFile.push_back(file.path);
    release.files = std::move(files);
    return release;
}

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Program())
            GTEST_SKIP()
                << "nginx is not installed (scripts/install-deps installs nginx-light); the run against "
                   "a real update server is skipped";

        // The sample game's built-in scenes (boot, update window), with an older release of its own.
        std::filesystem::create_directories(folder / "package");
        std::filesystem::copy(std::filesystem::path(VELA_SOURCE_DIR) / "sample/Builtin",
                              folder / "package/resources", std::filesystem::copy_options::recursive);
        WritePackageRelease(folder / "package", older);
        WriteServerRelease(folder / "web", kTrickle, newer);
        WriteServerRelease(folder / "web", kFast, newer);
        server = std::make_unique<NginxServer>(
            folder / "web", folder / "nginx",
            "        location /" + std::string(kTrickle) + "/ { limit_rate 2k; }");
        ASSERT_TRUE(server->Started()) << server->Failure();
    }

    std::string Run(std::string_view channel) const {
        return "run --package " + Quote(folder / "package") + " --sandbox " + Quote(folder / "sandbox") +
               " --url " + server->Url(std::string(channel) + "/");
    }
    std::string Sandbox(std::string_view file) const { return ReadFile(folder / "sandbox" / file); }

    TempFolder folder;
    std::unique_ptr<NginxServer> server;
    const Release older = Version("1.0.0", {{"lua/version.lua.bytes", "return '1.0.0'\n"}});
    // The large file last: the small ones arrive before the trickle holds the pass.
    const Release newer = Version("1.0.1", {{"lua/version.lua.bytes", "return '1.0.1'\n"},
                                            {"config/notice.txt", "新版本 1.0.1\n"},
                                            {"ui/big.corvel3d", std::string(600 * 1024, 'b')}});
};

TEST_F(UpdateRunTest, AFreshSandboxIsExtractedAndUpdatedAndAScreenshotShowsTheDownload) {
    // While the large file trickles in: the run stops at its frame limit without an error.
    const auto shot = folder / "download.png";
    RunResult run =
        RunVela(Run(kTrickle) + " --yes --frames 240 --screenshot-frame 180 --screenshot " + Quote(shot));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t downloading = run.output.find("downloading: ");
    const size_t screenshot = run.output.find("vela run: screenshot");
    ASSERT_NE(downloading, std::string::npos) << run.output;
    ASSERT_NE(screenshot, std::string::npos) << run.output;
    EXPECT_LT(downloading, screenshot) << "the screenshot is taken during the download\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr("[1.0.0] ")) << "the sandbox's version is shown";
    EXPECT_EQ(Sandbox("ver.txt"), "1.0.0") << "the update has not finished";
    EXPECT_EQ(Sandbox("lua/version.lua.bytes"), "return '1.0.1'\n") << "files before the large one arrived";
    EXPECT_NE(Sandbox("ui/big.corvel3d"), newer.files[2].content);
    auto png = Engine::DecodePng(ReadFile(shot));
    ASSERT_TRUE(png) << png.Error();
    EXPECT_EQ(png->Width(), 1280);
    EXPECT_EQ(png->Height(), 720);

    // The same sandbox against the full-speed server: the rest arrives and the lists are the server's.
    run = RunVela(Run(kFast) + " --yes --frames 120");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const ReleaseFile& file : newer.files) EXPECT_EQ(Sandbox(file.path), file.content) << file.path;
    EXPECT_EQ(Sandbox("ver.txt"), "1.0.1");
    EXPECT_EQ(Sandbox("files.txt"), newer.FilesTxt());
    EXPECT_EQ(Sandbox("baseFile.txt"), newer.BaseFileTxt());
    EXPECT_FALSE(std::filesystem::exists(folder / "sandbox/ui/big.corvel3d.AsyncDL"));
    EXPECT_THAT(run.output, Not(HasSubstr("network error")));
}

TEST_F(UpdateRunTest, ANetworkErrorIsRetriedAsAskedAndThenEndsTheRunWithItsExitCode) {
    // A channel the server does not have: every check fails at its first fetch.
    RunResult run =
        RunVela("run --package " + Quote(folder / "package") + " --sandbox " + Quote(folder / "sandbox") +
                " --url " + server->Url("MISSINGCHANNEL1/") + " --yes --retry 2 --frames 600");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_THAT(run.output, HasSubstr("vela run: network error; retrying (2 of 2)"));
    EXPECT_THAT(run.output, HasSubstr("after 2 retries"));
    EXPECT_THAT(run.output, Not(HasSubstr("stopped after 600 frames"))) << "the run ends at the error";
    EXPECT_EQ(Sandbox("ver.txt"), "1.0.0") << "the package was extracted all the same";
}

// A file that arrives with another md5 than the server's list gives: the run ends with the network
// error's exit code and says which file failed and why; the sandbox keeps its old version.
TEST_F(UpdateRunTest, AFileThatDoesNotMatchTheServerListEndsTheRunNamingIt) {
    const std::filesystem::path served = folder / "web" / kFast / "Android/assetbundles/config/notice.txt";
    std::string tampered = ReadFile(served);
    tampered[0] = 'X';
    std::ofstream(served, std::ios::binary | std::ios::trunc) << tampered;
    const RunResult run = RunVela(Run(kFast) + " --yes --frames 240");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    // The closing line itself says it, not only the log above it.
    const size_t closing = run.output.rfind("vela run: network error");
    ASSERT_NE(closing, std::string::npos) << run.output;
    EXPECT_THAT(run.output.substr(closing, run.output.find('\n', closing) - closing),
                HasSubstr("config/notice.txt refused: its MD5 is"));
    EXPECT_THAT(run.output, HasSubstr("config/notice.txt")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("refused: its MD5 is " + Md5Hex(tampered)));
    EXPECT_EQ(Sandbox("ver.txt"), "1.0.0");
    EXPECT_EQ(Sandbox("config/notice.txt"), "<missing>") << "a file that does not match is not kept";
}

}  // namespace
}  // namespace Vela::Testing
