#include "update/DownFileMerge.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "SandboxFixture.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;
using Item = ResCheckLogic_UpdateDicValue;
using Items = std::vector<std::pair<std::string, Item>>;

class DownFileMergeTest : public SandboxTest {};

TEST_F(DownFileMergeTest, OnDemandFilesAreCheckedAgainstTheServersFirstLineForTheirPath) {
    const std::string server =
        "a|y|10\n"
        "b|n|20\r\n"
        "c|c1|1\n"
        "c|c2|2\n"
        "d|dm|4|extra\n"
        "e|em\n"
        "h|new|5\n"
        "../x|m|1\n";
    Put("downfile.txt",
        "a|x\n"       // another md5: joins, the server line replaces it
        "gone|x\r\n"  // not on the server: dropped
        "b|n\r"       // same md5, any line end: kept, no download
        "\r\n"
        "c|c2\n"        // the first server line for c counts, not the later one
        "d|old\n"       // the server's line is copied as it is
        "e|old\n"       // a server line without a size: fetched, counted as 0
        "lonely\n"      // one field: dropped
        "h|old\n"       // in the set already: not added again
        "../x|m\n");    // refused
    Put("b", "b");      // b is current and here
    Put("a", "stale");  // a changed: its old copy goes
    UpdateSet set;
    set.Add("h", {5, "new", 3});
    ASSERT_TRUE(MergeDownFile(set, server));

    EXPECT_EQ(Text("downfile.txt"), "a|y|10\nb|n|20\nc|c1|1\nd|dm|4|extra\ne|em\nh|new|5\n");
    EXPECT_EQ(Items(set.begin(), set.end()), (Items{{"h", {5, "new", 3}},
                                                    {"a", {10, "y", Item::AppendLine}},
                                                    {"c", {1, "c1", Item::AppendLine}},
                                                    {"d", {4, "dm", Item::AppendLine}},
                                                    {"e", {0, "em", Item::AppendLine}}}));
    EXPECT_EQ(set.TotalSize(), 5 + 10 + 1 + 4);
    EXPECT_EQ(set.NewFilesSize(), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox / "a")) << "an outdated copy would pass for current";
    EXPECT_EQ(Text("b"), "b");
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre("downfile.txt line 9: path \"../x\" would leave its folder; the line is refused, "
                            "in \"../x|m\""));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning),
                ElementsAre("server files.txt line 5: size \"\" is not a whole number of at most 32 bits; it "
                            "counts as 0, in \"e|em\""));
}

TEST_F(DownFileMergeTest, ACurrentFileThatIsMissingIsFetchedAgain) {
    Put("downfile.txt", "kept|m1\ngone|m2\n");
    Put("kept", "k");
    UpdateSet set;
    ASSERT_TRUE(MergeDownFile(set, "kept|m1|1\ngone|m2|2\n"));
    EXPECT_EQ(Items(set.begin(), set.end()), (Items{{"gone", {2, "m2", Item::AppendLine}}}));
    EXPECT_EQ(Text("downfile.txt"), "kept|m1|1\ngone|m2|2\n");
}

TEST_F(DownFileMergeTest, NoOnDemandListLeavesEverythingAsItIs) {
    UpdateSet set;
    EXPECT_TRUE(MergeDownFile(set, "a|y|10\n"));
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(std::filesystem::exists(sandbox / "downfile.txt"));

    Put("downfile.txt", "gone|x\n");  // nothing the server lists: an empty list
    EXPECT_TRUE(MergeDownFile(set, "a|y|10\n"));
    EXPECT_EQ(Text("downfile.txt"), "");

    std::filesystem::remove(sandbox / "downfile.txt");
    std::filesystem::create_directories(sandbox / "downfile.txt");
    EXPECT_FALSE(MergeDownFile(set, "a|y|10\n"));
    EXPECT_TRUE(set.Empty());
}

TEST_F(DownFileMergeTest, ALineAppendedWhileTheLockIsHeldIsMergedNotLost) {
    Put("downfile.txt", "a|x\n");
    UpdateSet set;
    bool merged = false;
    std::thread merge;
    {
        // An append in progress: the merge must wait for it rather than rewrite the file from
        // what it read before.
        const std::lock_guard appending(DownFileLock);
        merge = std::thread([&] { merged = MergeDownFile(set, "a|y|10\nb|m|20\n"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ofstream(sandbox / "downfile.txt", std::ios::app) << "b|old\n";
    }
    merge.join();
    EXPECT_TRUE(merged);
    EXPECT_EQ(Text("downfile.txt"), "a|y|10\nb|m|20\n");
}

}  // namespace
}  // namespace Vela::Scence::Launch
