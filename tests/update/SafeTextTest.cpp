/*
 * Tests reading and writing small list texts so that a failure or a crash leaves a whole file
 * behind. A hook called at each step of the atomic write lets a test fail that step or end the
 * process there. The tests then look at the target, at leftover temporary files beside it and at
 * the captured log. The hook is global, so it has to be removed before a later write is expected
 * to succeed.
 */
#include "update/SafeText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"

namespace Vela::Scence::Launch {
namespace {

using Engine::AtomicWriteStep;

// The steps in the order of a write. The crash test compares them with ">", so it relies on the
// enumerators being declared in this order too.
constexpr AtomicWriteStep kSteps[] = {AtomicWriteStep::RemoveStaleTemp, AtomicWriteStep::OpenTemp,
                                      AtomicWriteStep::WriteTemp, AtomicWriteStep::SyncTemp,
                                      AtomicWriteStep::Replace};

class SafeTextTest : public ::testing::Test {
protected:
    // Removes the hook even when an assertion has left the test early; otherwise it would
    // interfere with the writes of the next test.
    void TearDown() override { Engine::SetAtomicWriteHook(nullptr); }

    // The temporary files of the target that are on disk.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        // Matches by prefix, so "files.txt.tmp" and names with a further suffix such as
        // "files.txt.tmp.1.0" are both found, but the target itself is not.
        for (auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().filename().string().starts_with("files.txt.tmp"))
                names.push_back(entry.path().filename());
        return names;
    }

    // Declared before the target because members are initialized in this order and the target's
    // path is built from the folder.
    Vela::Testing::TempFolder m_folder;
    const std::filesystem::path m_target = m_folder / "files.txt";
    const std::string m_oldText = "a|1|10\nb|2|20\n";
    // Large enough that a torn write could not pass for either text.
    const std::string m_newText = std::string(1 << 20, 'x') + "\nc|3|30\n";
};

TEST_F(SafeTextTest, WritesWithoutAndReadsBackWithoutAByteOrderMark) {
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and "1" would become part of \xBF. The folder "sub" does not exist yet, so the
    // write has to create it.
    ASSERT_TRUE(WriteListText(m_folder / "sub" / "ver.txt",
                              "\xEF\xBB\xBF"
                              "1.0.3"));
    EXPECT_EQ(Engine::ReadFile(m_folder / "sub" / "ver.txt").ValueOr(""), "1.0.3");

    // Written with the plain file function, which keeps the mark, so that the removal seen below
    // is the work of ReadListText.
    ASSERT_TRUE(Engine::WriteFileAtomic(m_target,
                                        "\xEF\xBB\xBF"
                                        "a|1|10\n"));
    EXPECT_EQ(ReadListText(m_target), "a|1|10\n");
    EXPECT_EQ(ReadListText(m_folder / "missing.txt"), std::nullopt);

    // An empty file gives an empty text, not nullopt, so callers can tell it from a missing one.
    ASSERT_TRUE(WriteListText(m_folder / "full.txt", ""));
    EXPECT_EQ(ReadListText(m_folder / "full.txt"), "");
}

TEST_F(SafeTextTest, AFailedStepLeavesTheOldFileAndLogs) {
    for (AtomicWriteStep failing : kSteps) {
        SCOPED_TRACE(static_cast<int>(failing));
        ASSERT_TRUE(WriteListText(m_target, m_oldText));
        // Returning false makes just this step fail; the steps before it really run, so a
        // temporary file may already exist by then.
        Engine::SetAtomicWriteHook([failing](AtomicWriteStep step) { return step != failing; });
        Engine::LogCapture capture;
        EXPECT_FALSE(WriteListText(m_target, m_newText));
        // Needed before the next round, whose first write of the old text must succeed.
        Engine::SetAtomicWriteHook(nullptr);

        EXPECT_EQ(ReadListText(m_target), m_oldText);
        EXPECT_TRUE(TempFiles().empty());
        const auto errors = capture.Messages(Engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with("cannot write " + m_target.string() + ": ")) << errors[0];
    }
}

TEST_F(SafeTextTest, ACrashAtAnyStepLeavesAWholeFileAndTheNextWriteCleansUp) {
    // A forked child writes the parent's folder; a re-executed one would make a folder of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (AtomicWriteStep dying : kSteps) {
        SCOPED_TRACE(static_cast<int>(dying));
        ASSERT_TRUE(WriteListText(m_target, m_oldText));
        // The hook is set inside the child, so the parent's writes stay unaffected. _exit ends the
        // child without running destructors, as a crash would, and so the child does not delete
        // the folder it shares with the parent. Code 0 means it died at the chosen step, code 1
        // that the step was never reached.
        EXPECT_EXIT(
            {
                Engine::SetAtomicWriteHook([dying](AtomicWriteStep step) {
                    if (step == dying) _exit(0);
                    return true;
                });
                WriteListText(m_target, m_newText);
                _exit(1);  // the hook never fired
            },
            ::testing::ExitedWithCode(0), "");

        std::optional<std::string> after = ReadListText(m_target);
        ASSERT_TRUE(after) << "the target is gone";
        EXPECT_TRUE(*after == m_oldText || *after == m_newText)
            << "a torn file of " << after->size() << " bytes";

        // The hook runs before its step: dying at OpenTemp leaves no temporary file yet, while
        // dying at WriteTemp, SyncTemp or Replace leaves the one already opened.
        EXPECT_EQ(TempFiles().size(), dying > AtomicWriteStep::OpenTemp ? 1u : 0u);

        // Whatever the crash left as temporary file, the next write removes it.
        ASSERT_TRUE(WriteListText(m_target, "next\n"));
        EXPECT_EQ(ReadListText(m_target), "next\n");
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(SafeTextTest, ALeftoverTemporaryFileIsNotTakenForTheTarget) {
    ASSERT_TRUE(WriteListText(m_target, m_oldText));
    // Both leftovers are over a megabyte, far longer than the new list, so writing over one
    // without truncating it would leave a visible tail.
    for (const char* leftover : {"files.txt.tmp", "files.txt.tmp.1.0"})
        std::ofstream(m_folder / leftover, std::ios::binary)
            << m_newText << "stale tail that must not survive";
    ASSERT_TRUE(WriteListText(m_target, "c|3|30\n"));
    EXPECT_EQ(ReadListText(m_target), "c|3|30\n");
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(SafeTextTest, AListThatCannotBeReadIsLoggedAndAMissingOneIsNot) {
    Engine::LogCapture capture;
    EXPECT_EQ(ReadListText(m_folder / "missing.txt"), std::nullopt);
    EXPECT_TRUE(capture.Messages().empty());
    // A folder under the file's name makes the read fail whatever rights the test runs with,
    // unlike permission bits, which do not stop root.
    std::filesystem::create_directories(m_folder / "ver.txt");
    EXPECT_EQ(ReadListText(m_folder / "ver.txt"), std::nullopt);
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Error),
              std::vector<std::string>{"cannot read " + (m_folder / "ver.txt").string() +
                                       ": it is a folder, not a file"});
}

}  // namespace
}  // namespace Vela::Scence::Launch
