// `vela pack` as a developer runs it: the sample game packed, its package installed into a fresh
// sandbox and checked against the same pack's server release on a real nginx up to the game
// start; then an update packed from a changed copy arrives. And the command's errors.

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "support/NginxServer.h"
#include "RunVela.h"
#include "TempFolder.h"

namespace Vela::Testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// A test that needs different source files copies this folder into its own temporary folder and
// edits the copy, so the tests can share the sample.
const std::filesystem::path kSample = std::filesystem::path(VELA_SOURCE_DIR) / "sample";
// Relative to the OUT folder given to pack. The DEMOCHANNEL0001 part is also in the URL that Run
// builds, so the two must change together.
constexpr const char* kServerRoot = "server/DEMOCHANNEL0001/Android/assetbundles";

// Each test packs into its own temporary folder, runs the real program through RunVela and then
// judges the exit code, the log and the files on disk. gtest builds a new fixture object for each
// test, so no sandbox or packed output passes from one test to the next. Within a test everything
// under the folder stays, which the update test needs and the error tests have to allow for.
class PackRunTest : public ::testing::Test {
protected:
    // The sandbox path is the same for each call, so a second call in one test starts from what
    // the first one left there. That is how the update is tested. The frame limit ends the run, so
    // the game start has to be reached within 240 frames.
    RunResult Run(const std::filesystem::path& package, const NginxServer& server) const {
        return RunVela("run --package " + Quote(package) + " --sandbox " + Quote(folder / "sandbox") +
                       " --url " + server.Url("DEMOCHANNEL0001/") + " --yes --frames 240");
    }
    // The servers in a test body are locals that work inside this folder. They are destroyed when
    // the body returns, before the fixture and this member.
    TempFolder folder;
};

// There are two rounds over one sandbox: a first install against the matching server release, then
// the same old package against a newer release. The second round means something only because the
// first left the sandbox at 1.0.0.1.
TEST_F(PackRunTest, ThePackedSampleIsExtractedUpdatedAndReachesTheGameStart) {
    // This is checked before the pack. GTEST_SKIP returns from the test body, so a machine without
    // nginx reports a skip and not a failure.
    if (!NginxServer::Program())
        GTEST_SKIP() << "nginx is not installed (scripts/install-deps installs nginx-light)";
    RunResult pack =
        RunVela("pack " + Quote(kSample) + " " + Quote(folder / "v1") + " --version 1.0.0.1 --split");
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    // The first folder is the one served, the second belongs to this server alone. This server
    // still lives when the second one starts below, so the two must not share a folder.
    NginxServer same(folder / "v1/server", folder / "nginx-v1");
    ASSERT_TRUE(same.Started()) << same.Failure();
    RunResult run = Run(folder / "v1/package", same);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("GameManager OnResourceInited")) << "the game started";
    // The scripts ran from the packed script bundle: Client.lua's Start opened the login window,
    // whose module got its moments in order and closed the update window.
    EXPECT_THAT(run.output, ContainsRegex("info: Client.Start: Vela sample\n(.*\n)*info: LoginWindow.Awake: 2 objects, "
                                          "full screen true\ninfo: LoginWindow.OnEnable\n(.*\n)*info: "
                                          "LoginWindow.Start\n"))
        << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("lua error")));
    // The Chinese text means "does not exist", so a log line that reports something missing fails
    // the test.
    EXPECT_THAT(run.output, Not(HasSubstr("不存在")));
    EXPECT_EQ(ReadFile(folder / "sandbox/ver.txt"), "1.0.0.1");
    // The sandbox was filled by a run from the package, yet its files must equal the ones in the
    // server release. Here "assetbundles" is a file inside the folder of the same name that ends
    // kServerRoot.
    for (const char* file : {"files.txt", "baseFile.txt", "assetbundles", "resPath.txt", "lua.corvel3d",
                             "assets/resources/windows.corvel3d", "config/notice.txt"})
        EXPECT_EQ(ReadFile(folder / "sandbox" / file), ReadFile(folder / "v1" / kServerRoot / file)) << file;
    // The package must lack the town bundle, or its entry in downfile.txt below would not show
    // that it was downloaded.
    EXPECT_FALSE(std::filesystem::exists(folder / "v1/package/streaming/assets/res/environments/level/town.corvel3d"))
        << "a split package leaves the rest to on-demand downloads";
    // The scripts enter the town level: its bundle came on demand.
    EXPECT_THAT(ReadFile(folder / "sandbox/downfile.txt"), HasSubstr("assets/res/environments/level/town.corvel3d|"));

    // A changed copy packed as the next version: the same sandbox updates to it.
    std::filesystem::copy(kSample, folder / "source", std::filesystem::copy_options::recursive);
    // The stream is a temporary that closes at the end of this statement, so the new text is on
    // disk before pack reads the copy.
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
    // The version number alone could change without the content. This is the one file edited in
    // the copy, so its new text shows that the changed data arrived too.
    EXPECT_EQ(ReadFile(folder / "sandbox/config/notice.txt"), "update 1.0.0.2\n");
    EXPECT_EQ(ReadFile(folder / "sandbox/files.txt"), ReadFile(folder / "v2" / kServerRoot / "files.txt"));
}

// The failing cases share one OUT folder and each checks that no release appeared there. The pack
// that succeeds must therefore come after the loop, as its output would make those checks fail.
TEST_F(PackRunTest, CommandLineAndPackErrorsAreClearWithTheirExitCodes) {
    // The file is valid JSON with a setting in it but not the scramble key, so the refusal is
    // about the missing key and not about an unreadable file.
    std::ofstream(folder / "no-key.json") << R"({"CrashReportAppId": "0a1b2c3d4e"})";
    const std::string sample = Quote(kSample), out = Quote(folder / "out");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
        // One case uses this to remove the scramble key from the environment. Otherwise a key set
        // in the developer's own shell could let the pack succeed.
        std::string prefix = "";  // before the program: the environment
    };
    // A missing required argument gives exit code 2; a value, folder or setting that pack refuses
    // gives 1. The channel SHORT has 5 characters, while DEMOCHANNEL0001 has the required 15.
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
    for (const char* text : {"SRC", "OUT", "--version", "--split", "--scramble", "--channel", "--settings", "--json"})
        EXPECT_THAT(help.output, HasSubstr(text));
}

// The three mistakes a new user makes first: each one a clear error, and no release.
TEST_F(PackRunTest, BrokenSourcesAreRefusedBeforeTheClientCouldFail) {
    struct Case {
        const char* label;
        // Edits a fresh copy of the sample in place, adding exactly one mistake; the loop passes
        // it the root of that copy.
        std::function<void(const std::filesystem::path&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"no Builtin/", [](const auto& src) { std::filesystem::remove_all(src / "Builtin"); },
         "no update scene Builtin/scenes/ResUpdate.scene.json"},
        {"a misspelled component type",
         [](const auto& src) {
             // The whole template is replaced by a minimal one whose only mistake is the type name
             // "Imag". The expected message names the template file, the object and the type.
             std::ofstream(src / "Assets/Resources/Windows/Bag.template.json")
                 << R"({"name": "Bag", "components": [{"type": "Imag"}]})";
         },
         "Assets/Resources/Windows/Bag.template.json\": Bag: unknown component type \"Imag\""},
        {"a sprite naming no file",
         [](const auto& src) {
             // The component type is correct this time, so the check gets as far as the sprite,
             // whose path is well formed but names no packed asset.
             std::ofstream(src / "Assets/Resources/Windows/Bag.template.json")
                 << R"({"name": "Bag", "components": [{"type": "Image", "fields": {"sprite": "Assets/art/ui/common/buton.png"}}]})";
         },
         "Bag Image.sprite: the asset \"Assets/art/ui/common/buton.png\" is in no bundle"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path src = folder / "broken";
        // Each case reuses the same folder. The copy below does not overwrite, so files left from
        // the previous case would make it throw. On the first pass there is nothing to remove,
        // which is no error.
        std::filesystem::remove_all(src);
        std::filesystem::copy(kSample, src, std::filesystem::copy_options::recursive);
        c.spoil(src);
        RunResult run = RunVela("pack " + Quote(src) + " " + Quote(folder / "out") + " --version 1.0.0.1");
        EXPECT_EQ(run.exitCode, 1) << c.label << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.label;
        EXPECT_FALSE(std::filesystem::exists(folder / "out/package")) << c.label;
    }
}

// What `vela pack --json` prints on stdout (stderr dropped).
nlohmann::json PackJson(const std::string& arguments) {
    // Only stdout is read, so the JSON must stand there alone: a log line mixed into it would
    // break the parse. The command goes through a shell, which is why callers quote their paths.
    const std::string command = std::string(VELA_BINARY) + " pack " + arguments + " --json </dev/null 2>/dev/null";
    std::string text;
    // If the pipe cannot be opened the text stays empty, and the parse below reports that as a
    // discarded value.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // The buffer has no terminating zero, so the number of bytes read is passed on to append.
        // A count of 0 ends the loop.
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
        ::pclose(pipe);
    }
    // With exceptions off, bad text gives a discarded value instead of a throw. is_object() is
    // false for it, so the callers' assertions stop the test there.
    return nlohmann::json::parse(text, nullptr, false);
}

TEST_F(PackRunTest, JsonGivesTheSummaryOrTheErrorForPipelines) {
    const nlohmann::json packed = PackJson(Quote(kSample) + " " + Quote(folder / "out") + " --version 1.0.0.1");
    ASSERT_TRUE(packed.is_object()) << packed;
    EXPECT_EQ(packed["ok"], true);
    EXPECT_EQ(packed["version"], "1.0.0.1");
    EXPECT_GT(packed["bundles"].get<int>(), 3);
    const std::string filesTxt = ReadFile(folder / "out" / kServerRoot / "files.txt");
    // files.txt holds one line for each file, so the newlines are counted: three lines that each
    // end in a newline give 3.
    EXPECT_EQ(packed["files"].get<std::size_t>(), static_cast<std::size_t>(std::count(filesTxt.begin(), filesTxt.end(), '\n')));
    EXPECT_GT(packed["bytes"].get<std::uint64_t>(), 1000u);
    EXPECT_TRUE(packed["warnings"].is_array());

    // A failed pack must still print an object, so a pipeline can read "ok" first and then "error"
    // without handling a second format.
    const nlohmann::json failed = PackJson(Quote(folder / "nowhere") + " " + Quote(folder / "out2") + " --version 1");
    ASSERT_TRUE(failed.is_object()) << failed;
    EXPECT_EQ(failed["ok"], false);
    EXPECT_THAT(failed["error"].get<std::string>(), HasSubstr("does not exist"));
}

}  // namespace
}  // namespace Vela::Testing
