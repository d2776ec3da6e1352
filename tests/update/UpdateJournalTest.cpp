/*
 * Tests the journal that records each arrived file in files.txt or baseFile.txt during an update.
 * ChangeFileSize loads a journal as a vector of lines, and ChangeFileContent changes that vector
 * and writes all of it back. The same vector must be passed on from call to call, since the
 * positions in the update set refer to it. The boolean picks the journal: true for files.txt,
 * false for baseFile.txt.
 */
#include "update/UpdateJournal.h"

#include <gmock/gmock.h>

#include "SandboxFixture.h"
#include "update/UpdatePlanning.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UpdateJournalTest : public SandboxTest {
protected:
    // Plans the full pass from the sandbox files.txt against `server` and records every file of
    // the set as arrived, as a download pass does.
    UpdateSet RecordAll(const std::string& server) {
        // The local list is read before ChangeFileSize loads the same file, so the positions in
        // the set fit the vector that the loop changes.
        const std::string local = Text("files.txt");
        UpdateSet set = GetNeedUpdateList(GetResCheckDataByFileContext({"l", local}, {"l", local}),
                                          GetResCheckDataByFileContext({"s", server}, {"s", server}));
        std::vector<std::string> lines = ChangeFileSize(true);
        for (const auto& [path, item] : set) EXPECT_TRUE(ChangeFileContent(lines, path, item, true));
        return set;
    }
};

TEST_F(UpdateJournalTest, ArrivedFilesReplaceTheirLineOrAreAppended) {
    struct Case {
        std::string name;
        std::string local, server;
        std::string journal;  // files.txt afterwards
    };
    // Every element is written with a line feed after it. A list that ends in a line feed has an
    // empty last element, so it comes back with two: "a|1|1\n" is loaded as "a|1|1" and "", and
    // with an appended line becomes "a|1|1\n\nnew|n|7\n". In the CRLF case only the line of b is
    // replaced and loses its CR.
    const Case cases[] = {
        {"changed line at position 4", "x|0|1\nb|0|1\n\nc|0|1\na|m1|10\n", "x|0|1\nb|0|1\n\nc|0|1\na|m2|10\n",
         "x|0|1\nb|0|1\n\nc|0|1\na|m2|10\n\n"},
        {"server only: appended after the final empty element", "a|1|1\n", "a|1|1\nnew|n|7\n",
         "a|1|1\n\nnew|n|7\n"},
        {"no final line feed", "a|1|1", "a|2|3\nnew|n|7\n", "a|2|3\nnew|n|7\n"},
        {"a CRLF list keeps its other CRs", "a|1|1\r\nb|1|1\r\n", "a|1|1\nb|2|2\n", "a|1|1\r\nb|2|2\n\n"},
    };
    for (const Case& c : cases) {
        Put("files.txt", c.local);
        RecordAll(c.server);
        EXPECT_EQ(Text("files.txt"), c.journal) << c.name;
    }
    EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST_F(UpdateJournalTest, KeepLineLeavesTheJournalAloneAndTheBaseListIsTheOtherJournal) {
    Put("files.txt", "a|1|1\n");
    Put("baseFile.txt", "a\n");
    std::vector<std::string> lines = ChangeFileSize(true);
    EXPECT_THAT(lines, ElementsAre("a|1|1", ""));
    // KeepLine reports success without writing anything.
    EXPECT_TRUE(ChangeFileContent(lines, "a", {1, "1", ResCheckLogic_UpdateDicValue::KeepLine}, true));
    EXPECT_EQ(Text("files.txt"), "a|1|1\n");  // a write would have added the final empty element

    std::vector<std::string> base = ChangeFileSize(false);
    // The item's values are written in another order than they are given: {2, "m"} for "b" becomes
    // the line "b|m|2".
    EXPECT_TRUE(ChangeFileContent(base, "b", {2, "m", ResCheckLogic_UpdateDicValue::AppendLine}, false));
    EXPECT_EQ(Text("baseFile.txt"), "a\n\nb|m|2\n");
    EXPECT_EQ(Text("files.txt"), "a|1|1\n");
}

TEST_F(UpdateJournalTest, APositionPastTheEndIsAppendedWithAWarning) {
    Put("baseFile.txt", "a|1|1\nb|1|1");
    std::vector<std::string> lines = ChangeFileSize(false);
    // The two lines have positions 0 and 1, so position 2 is already past the end. The append
    // makes it three lines, which is the count the second warning gives.
    EXPECT_TRUE(ChangeFileContent(lines, "c", {3, "m", 2}, false));
    EXPECT_TRUE(ChangeFileContent(lines, "d", {4, "m", 40}, false));
    EXPECT_EQ(Text("baseFile.txt"), "a|1|1\nb|1|1\nc|m|3\nd|m|4\n");
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Warning),
        ElementsAre(
            "journal baseFile.txt: line 2 is past the end of its 2 lines; the line of \"c\" is appended",
            "journal baseFile.txt: line 40 is past the end of its 3 lines; the line of \"d\" is appended"));
}

TEST_F(UpdateJournalTest, AMissingJournalStartsEmptyAndAFailedWriteIsReported) {
    std::vector<std::string> lines = ChangeFileSize(true);
    // A missing file loads as one empty element, just like an empty one, so the first appended
    // line comes after a blank line.
    EXPECT_THAT(lines, ElementsAre(""));
    EXPECT_TRUE(ChangeFileContent(lines, "a", {1, "m", ResCheckLogic_UpdateDicValue::AppendLine}, true));
    EXPECT_EQ(Text("files.txt"), "\na|m|1\n");

    std::filesystem::remove(sandbox / "files.txt");
    std::filesystem::create_directories(sandbox / "files.txt");
    EXPECT_FALSE(ChangeFileContent(lines, "b", {1, "m", ResCheckLogic_UpdateDicValue::AppendLine}, true));
    // The vector is changed before the write, so it keeps the line of b even though the file could
    // not be written; only the return value tells the caller that the disk lags behind.
    EXPECT_THAT(lines, ElementsAre("", "a|m|1", "b|m|1"));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace Vela::Scence::Launch
