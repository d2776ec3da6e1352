/*
 * Puts settings into the process-wide store, lets a frame step or an explicit Save carry them to a
 * file in a temporary folder, and checks what comes back. Unload drops the in-memory copy, so the
 * next getter has to read the file again; that is how a test stands in for a restart. The failure
 * tests put a broken file, a folder or a failing write hook in the way and compare both the log
 * and the state that is left.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/SettingsStore.h"

namespace Vela::Engine::Testing {
namespace {

class SettingsStoreTest : public EngineTest {
protected:
    // The store is a singleton and may still hold an earlier test's values. Unloading after the
    // path change makes the first access load from this test's own folder.
    SettingsStoreTest() {
        Application::SetSandboxPath(folder.Path());
        store.Unload();
    }
    // The hook is global, so it is cleared here as well: a test that ended before its own reset
    // would otherwise leave later tests with failing writes.
    ~SettingsStoreTest() override {
        SetAtomicWriteHook(nullptr);
        store.Unload();
    }
    std::filesystem::path File() const { return folder / std::string(SettingsStore::kFileName); }

    Vela::Testing::TempFolder folder;
    SettingsStore& store = SettingsStore::Instance();
};

TEST_F(SettingsStoreTest, ValuesAreWrittenAtTheEndOfTheFrameAndReadBackAfterARestart) {
    store.SetString("account", "hero42");
    store.SetInt("volume", 7);
    store.SetFloat("brightness", 0.75);
    EXPECT_FALSE(std::filesystem::exists(File()));
    engine->Step();
    ASSERT_TRUE(std::filesystem::exists(File()));

    store.Unload();
    EXPECT_EQ(store.GetString("account"), "hero42");
    EXPECT_EQ(store.GetInt("volume"), 7);
    EXPECT_DOUBLE_EQ(store.GetFloat("brightness"), 0.75);
    EXPECT_DOUBLE_EQ(store.GetFloat("volume"), 7.0) << "an integer reads as a float too";
    EXPECT_EQ(store.GetInt("account", -1), -1) << "a value of another kind gives the fallback";
    EXPECT_EQ(store.GetString("missing", "none"), "none");

    store.DeleteKey("account");
    engine->Step();
    store.Unload();
    EXPECT_FALSE(store.HasKey("account"));
    EXPECT_TRUE(store.HasKey("volume"));
}

TEST_F(SettingsStoreTest, AFileThatIsNotSettingsIsKeptAsideAndTheStoreStartsEmpty) {
    { std::ofstream(File()) << "{ not json"; }
    LogCapture capture;
    // This first access triggers the load, so the log capture has to exist before it.
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    auto aside = File();
    aside += ".bad";
    EXPECT_EQ(ReadFile(aside).ValueOr(""), "{ not json");
    store.SetInt("volume", 3);
    EXPECT_TRUE(store.Save());
    store.Unload();
    EXPECT_EQ(store.GetInt("volume"), 3);
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    // The inner folder makes the obstacle non-empty, so its survival at the end shows that nothing
    // was deleted or moved.
    std::filesystem::create_directories(File() / "kept");
    LogCapture capture;
    EXPECT_FALSE(store.HasKey("volume"));
    store.SetInt("volume", 3);
    EXPECT_FALSE(store.Save());
    EXPECT_THAT(
        capture.Messages(LogLevel::Error),
        ::testing::ElementsAre(
            "cannot read " + File().string() + ": it is a folder, not a file; starting with no settings",
            "cannot save settings: cannot write " + File().string() + ": it is a folder, not a file"));
    EXPECT_TRUE(std::filesystem::is_directory(File() / "kept"));
}

TEST_F(SettingsStoreTest, ASettingOfAnotherKindIsSkippedWithItsNameEscaped) {
    { std::ofstream(File()) << R"({"volume": 4, "bad\nname\u001b[2J": [1]})"; }
    LogCapture capture;
    EXPECT_EQ(store.GetInt("volume"), 4);
    EXPECT_THAT(capture.Messages(LogLevel::Warning),
                ::testing::ElementsAre(
                    File().string() + ": setting \"bad\\nname\\x1b[2J\" is not a string or number; ignored"));
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndTheChangesPending) {
    store.SetInt("volume", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("volume", 2);
    // Every step but Replace succeeds, so the write fails just where the new content would take
    // the old file's place.
    SetAtomicWriteHook([](AtomicWriteStep step) { return step != AtomicWriteStep::Replace; });
    LogCapture capture;
    engine->StepFrames(3);
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u) << "one error, not one per frame";
    EXPECT_TRUE(store.HasUnsavedChanges());
    SetAtomicWriteHook(nullptr);
    EXPECT_TRUE(store.Save());
    store.Unload();
    // The value 2 was set before the failure and not again, so reading it back shows that the
    // later Save still had it pending.
    EXPECT_EQ(store.GetInt("volume"), 2);
}

}  // namespace
}  // namespace Vela::Engine::Testing
