/*
 * Tests PatchRuntime, which keeps one patch per module name, and LoadPatchesFromSandbox, which
 * fills it from a sandbox folder. Patch bytes come from PatchRuntime::Write and go either straight
 * into Load or into config/<module>.patch.bytes. The refusal cases alter single bytes of a good
 * file, so they depend on the byte layout that Write produces and must move with it. The sandbox
 * tests also depend on the module names in the AppConst settings, which the fixture resets after
 * each test.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "registry/AppConst.h"
#include "update/HotPatch.h"

namespace Vela {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

ByteArray Payload(std::string_view text) {
    // begin and end come from two separate AsBytes calls. They bound one range because both
    // results view the same characters; two copies would give unrelated iterators.
    return {AsBytes(text).begin(), AsBytes(text).end()};
}

TEST(PatchRuntimeTest, KeepsEachModulesLatestPatchAndSaysSoOnItsInfoLog) {
    PatchRuntime runtime;
    std::vector<std::string> info;
    runtime.SetInfoLog([&](std::string_view message) { info.emplace_back(message); });
    ASSERT_TRUE(runtime.Load(PatchRuntime::Write("GameMain", Payload("v1 code"))));
    ASSERT_TRUE(runtime.Load(PatchRuntime::Write("GameFirstPass", Payload(""))));
    // The second argument names the module the caller expects. It matches the name inside the file
    // here, so the load goes through and replaces the first patch.
    ASSERT_TRUE(runtime.Load(PatchRuntime::Write("GameMain", Payload("v2 code")), "GameMain"));
    EXPECT_EQ(runtime.Count(), 2u);
    ASSERT_NE(runtime.Find("GameMain"), nullptr);
    EXPECT_EQ(runtime.Find("GameMain")->payload, Payload("v2 code"));
    // Still 1 after the replacement, so the version does not count how often a module was patched.
    EXPECT_EQ(runtime.Find("GameMain")->version, 1);
    // An empty payload is a valid patch: the module is found and counted, unlike "Other", which
    // gives null.
    EXPECT_TRUE(runtime.Find("GameFirstPass")->payload.empty());
    EXPECT_EQ(runtime.Find("Other"), nullptr);
    EXPECT_THAT(info, ElementsAre("patch loaded: module GameMain, 7 bytes",
                                  "patch loaded: module GameFirstPass, 0 bytes",
                                  "patch replaced: module GameMain, 7 bytes"));
}

TEST(PatchRuntimeTest, RefusesAnythingButAWholeUndamagedPatchFile) {
    const ByteArray good = PatchRuntime::Write("GameMain", Payload("patched code"));
    // Works on a copy, so each case differs from the good file in one byte only.
    auto changed = [&](size_t at, std::uint8_t value) {
        ByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto resized = [&](size_t size) {
        ByteArray bytes = good;
        bytes.resize(size, 0);
        return bytes;
    };
    // Name length 8, so the payload length is at 16, the checksum at 20, the payload at 24.
    struct Case {
        const char* what;
        ByteArray bytes;
        const char* error;
    };
    // Offsets for the 36-byte good file: magic at 0, format at 4, name length at 6, name at 8 to
    // 15. A name length of 200 would run to byte 207, past the end. Byte 19 is the top byte of the
    // little-endian payload length, so 0x10 there makes 12 into 268435468, over the cap. Flipping
    // a bit of good[20] is sure to change the checksum, whatever its value.
    const Case cases[] = {
        {"nothing", {}, "does not start with \"VPCH\""},
        {"another magic", changed(0, 'X'), "does not start with \"VPCH\""},
        {"a later format", changed(4, 2), "format version 2, this client reads 1"},
        {"no module name", changed(6, 0), "the module name \"\" is not"},
        {"a name longer than the file", changed(6, 200), "it ends inside its header"},
        {"a name that is a path", PatchRuntime::Write("../GameMain", Payload("x")),
         "the module name \"../GameMain\""},
        {"a payload over the cap", changed(19, 0x10), "larger than the 67108864 allowed"},
        {"cut short", resized(good.size() - 1), "(cut short)"},
        {"bytes after the payload", resized(good.size() + 1), "(bytes follow the payload)"},
        {"a damaged payload", changed(24, 'P' ^ 1), "does not match its checksum"},
        {"a damaged checksum", changed(20, good[20] ^ 1), "does not match its checksum"},
    };
    for (const Case& c : cases) {
        // A fresh runtime for each case, so a count of zero shows that this very file left nothing
        // behind.
        PatchRuntime runtime;
        Engine::Status loaded = runtime.Load(c.bytes);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_THAT(loaded.Error(), HasSubstr("not a patch file: ")) << c.what;
        // The specific text matters: a damaged file refused by some other check would still pass
        // the two assertions above.
        EXPECT_THAT(loaded.Error(), HasSubstr(c.error)) << c.what;
        EXPECT_EQ(runtime.Count(), 0u) << c.what;
    }
    PatchRuntime runtime;
    // The same bytes are well formed; only the expected module name makes Load refuse them.
    Engine::Status other = runtime.Load(good, "GameFirstPass");
    EXPECT_THAT(other.Error(), HasSubstr("the patch is for module \"GameMain\", not \"GameFirstPass\""));
    EXPECT_EQ(runtime.Count(), 0u);
}

// Gives each test its own sandbox folder and an empty runtime. No info log is set on the runtime,
// so its messages reach the engine log, where LogCapture sees them.
class SandboxPatchTest : public ::testing::Test {
protected:
    // Settings outlive a test. Without this reset, the "HotMain" name set below would still apply
    // to later tests in the same process.
    ~SandboxPatchTest() override { AppConst::UseSettings({}); }
    void Put(std::string_view name, const ByteArray& bytes) {
        std::filesystem::create_directories(folder / "config");
        // Binary mode keeps newline bytes unchanged on Windows. The stream is a temporary, closed
        // at the end of the statement, so the file is complete before anything loads it.
        std::ofstream(folder / "config" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Testing::TempFolder folder;
    PatchRuntime runtime;
};

TEST_F(SandboxPatchTest, LoadsTheMainModuleThenTheFirstPassOneIntoTheEngineLog) {
    // Written first on purpose: the log below still shows GameMain first, so the order comes from
    // the loader and not from the order of creation.
    Put("GameFirstPass.patch.bytes", PatchRuntime::Write("GameFirstPass", Payload("first")));
    Put("GameMain.patch.bytes", PatchRuntime::Write("GameMain", Payload("main")));
    Engine::LogCapture log;
    EXPECT_EQ(LoadPatchesFromSandbox(runtime, folder.Path()), 2);
    EXPECT_THAT(log.Messages(), ElementsAre("patch loaded: module GameMain, 4 bytes",
                                            "patch loaded: module GameFirstPass, 5 bytes"));
    EXPECT_EQ(runtime.Find("GameFirstPass")->payload, Payload("first"));
}

TEST_F(SandboxPatchTest, AMissingPatchIsSkippedSilentlyAndARefusedOneIsLogged) {
    Engine::LogCapture log;
    EXPECT_EQ(LoadPatchesFromSandbox(runtime, folder.Path()), 0);
    EXPECT_THAT(log.Messages(), IsEmpty());

    // The module names come from the settings.
    AppSettings settings;
    // Only the main module is renamed; the first-pass name keeps its default, so the loader now
    // looks for HotMain and GameFirstPass.
    settings.mainCodeModule = "HotMain";
    AppConst::UseSettings(settings);
    // The file name says HotMain but the header says GameFirstPass. The loader must check the
    // header against the module it is looking for, not trust the file name.
    Put("HotMain.patch.bytes", PatchRuntime::Write("GameFirstPass", Payload("wrong file")));
    Put("GameFirstPass.patch.bytes", PatchRuntime::Write("GameFirstPass", Payload("first")));
    // The result counts patches loaded, not files found, and a refused main patch does not stop
    // the first-pass one from loading.
    EXPECT_EQ(LoadPatchesFromSandbox(runtime, folder.Path()), 1);
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Error),
        ElementsAre(HasSubstr("HotMain.patch.bytes refused: the patch is for module \"GameFirstPass\"")));
    EXPECT_EQ(runtime.Find("GameFirstPass")->payload, Payload("first"));
    EXPECT_EQ(runtime.Find("HotMain"), nullptr);
}

}  // namespace
}  // namespace Vela
