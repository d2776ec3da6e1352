/*
 * Checks how an update set is worked out from two file lists whose lines read path|md5|size. One
 * route compares two parsed lists; the other takes the raw texts and also looks at which files are
 * present in the sandbox folder. Both are judged by the items in the order of the server's list,
 * their total size, and the size of those the local list does not name. Each item also carries a
 * line value, which is either its index in the server's list or one of the markers kAppend and
 * kKeep.
 */
#include "update/UpdatePlanning.h"

#include <gmock/gmock.h>

#include "ReleaseFolder.h"
#include "SandboxFixture.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Item = ResCheckLogic_UpdateDicValue;
using Items = std::vector<std::pair<std::string, Item>>;
// Marks a path the local list lacks, so there is no line to replace; these items also count into
// NewFilesSize.
constexpr std::int32_t kAppend = Item::AppendLine;
// Marks a path whose local line already matches the server's but whose file is absent, so the file
// is fetched and the line stays.
constexpr std::int32_t kKeep = Item::KeepLine;

// Copies the set in its iteration order, so a comparison checks the order as well as the contents.
Items ItemsOf(const UpdateSet& set) {
    return Items(set.begin(), set.end());
}

// total adds up the sizes of all items, added just those marked kAppend: one changed file of 100
// and one new file of 50 give 150 and 50.
struct PlanCase {
    std::string name;
    std::string local, server;
    Items items;
    std::int64_t total;  // T
    std::int32_t added;  // A
};

TEST(UpdatePlanningTest, ListComparisonTakesWhatDiffersInTheServersOrder) {
    // Line indices count from zero and include blank lines, so a path after x and three empty
    // lines gets 4. A duplicate keeps the place of its first line but takes md5 and size from the
    // later one: a|1|5, b|2|1, a|3|6 gives a with 6, then b with 1, total 7.
    const PlanCase cases[] = {
        {"identical lists", "a|1|10\nb|2|20\n", "a|1|10\nb|2|20\n", {}, 0, 0},
        {"changed line keeps its server position",
         "x|0|1\n\n\n\na|m1|10\n",
         "x|0|1\n\n\n\na|m2|10\n",
         {{"a", {10, "m2", 4}}},
         10,
         0},
        {"server only: appended, counted twice",
         "a|1|10\n",
         "a|1|10\nnew|n|7\n",
         {{"new", {7, "n", kAppend}}},
         7,
         7},
        {"one changed, one new",
         "a|1|100\n",
         "a|2|100\nb|3|50\n",
         {{"a", {100, "2", 0}}, {"b", {50, "3", kAppend}}},
         150,
         50},
        {"local only: nothing to fetch", "gone|1|10\na|1|1\n", "a|1|1\n", {}, 0, 0},
        {"md5 case counts", "a|ABC|1\n", "a|abc|1\n", {{"a", {1, "abc", 0}}}, 1, 0},
        {"server order, not local order",
         "b|0|1\na|0|1\n",
         "a|1|1\nb|1|2\n",
         {{"a", {1, "1", 0}}, {"b", {2, "1", 1}}},
         3,
         0},
        // Lists mostly share one order, but not always: each path is still found where it is.
        {"a path new to the server mid-list",
         "a|1|1\nb|1|1\nc|1|1\n",
         "a|1|1\nnew|1|4\nb|1|1\nc|2|1\n",
         {{"new", {4, "1", kAppend}}, {"c", {1, "2", 3}}},
         5,
         4},
        {"a path gone from the server mid-list",
         "a|1|1\ngone|1|1\nb|1|1\nc|1|1\n",
         "a|1|1\nb|2|1\nc|1|1\n",
         {{"b", {1, "2", 1}}},
         1,
         0},
        {"lists in opposite orders",
         "c|1|1\nb|1|1\na|1|1\n",
         "a|2|1\nb|1|1\nc|2|1\n",
         {{"a", {1, "2", 0}}, {"c", {1, "2", 2}}},
         2,
         0},
        {"a size planning cannot count is 0", "", "a|1|big\n", {{"a", {0, "1", kAppend}}}, 0, 0},
        {"a duplicate server path is fetched once, by its later line",
         "",
         "a|1|5\nb|2|1\na|3|6\n",
         {{"a", {6, "3", kAppend}}, {"b", {1, "2", kAppend}}},
         7,
         7},
    };
    for (const PlanCase& c : cases) {
        Engine::LogCapture quiet;
        // The local list goes first and the server's second; the order and the line indices of the
        // result follow the second.
        const UpdateSet set =
            GetNeedUpdateList(GetResCheckDataByFileContext({"local", c.local}, {"local", c.local}),
                              GetResCheckDataByFileContext({"server", c.server}, {"server", c.server}));
        EXPECT_EQ(ItemsOf(set), c.items) << c.name;
        EXPECT_EQ(set.TotalSize(), c.total) << c.name;
        EXPECT_EQ(set.NewFilesSize(), c.added) << c.name;
    }
}

// Long lists: the path tables grow many times over, and every path keeps its place and is found.
TEST(UpdatePlanningTest, LongListsKeepTheServersOrderAndFindEveryPath) {
    Engine::LogCapture quiet;
    std::string local, server;
    std::vector<std::string> localLines;
    Items expected;
    // Multiples of 3 stay out of the local list. Of the rest, even i keep their md5 and odd i get
    // another, such as m-1 against m1 for i = 1.
    for (int i = 0; i < 3000; ++i) {
        const std::string path = "assets/panel" + std::to_string(i % 7) + "/item_" + std::to_string(i) + ".corvel3d";
        server += path + "|m" + std::to_string(i) + "|" + std::to_string(i) + "\n";
        if (i % 3 == 0) continue;  // new on the server
        // Every other kept path changed; the sandbox list runs backwards.
        localLines.push_back(path + "|m" + std::to_string(i % 2 == 0 ? i : -i) + "|" + std::to_string(i) + "\n");
    }
    // With the lists in opposite orders, a lookup that expects the next path right after the last
    // one found keeps missing and must fall back on the table.
    for (auto line = localLines.rbegin(); line != localLines.rend(); ++line) local += *line;
    for (int i = 0; i < 3000; ++i) {
        // Leaves out what is unchanged: 2 and 4 drop out, 1 and 5 stay with their own index, 0 and
        // 3 are new and get kAppend.
        if (i % 3 != 0 && i % 2 == 0) continue;
        const std::string path = "assets/panel" + std::to_string(i % 7) + "/item_" + std::to_string(i) + ".corvel3d";
        expected.push_back({path, {i, "m" + std::to_string(i), i % 3 == 0 ? kAppend : i}});
    }
    const UpdateSet set =
        GetNeedUpdateList(GetResCheckDataByFileContext({"local", local}, {"local", local}),
                          GetResCheckDataByFileContext({"server", server}, {"server", server}));
    EXPECT_EQ(ItemsOf(set), expected);
    for (const auto& [path, item] : expected) {
        ASSERT_NE(set.Find(path), nullptr) << path;
        EXPECT_EQ(*set.Find(path), item) << path;
    }
    // A listed path short of its last character must not match.
    EXPECT_EQ(set.Find("assets/panel0/item_0.corvel3"), nullptr);
}

// The total is 64-bit and reaches 4000000005, while the size of the new files stops at the largest
// signed 32-bit value. The second file crosses that limit and a third follows, yet one warning is
// expected, not two.
TEST(UpdatePlanningTest, TheSizeOfNewFilesStopsAtThe32BitEdge) {
    Engine::LogCapture log;
    const std::string server = "a|1|2000000000\nb|1|2000000000\nc|1|5\n";
    const UpdateSet set = GetNeedUpdateList({}, GetResCheckDataByFileContext({"s", server}, {"s", server}));
    EXPECT_EQ(set.TotalSize(), 4000000005LL);
    EXPECT_EQ(set.NewFilesSize(), 2147483647);
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Warning),
        ElementsAre("update set: the size of the new files passes the 32-bit range; it stays at 2147483647"));
}

class FullDownloadPlanningTest : public SandboxTest {};

TEST_F(FullDownloadPlanningTest, FilesWithTheRightLineButNoFileAreFetchedWithoutTouchingTheJournal) {
    Put("here.bin", "x");
    Put("sub/here.bin", "x");
    std::filesystem::create_directories(sandbox / "folder.bin");  // not a file
    const std::string local =
        "here.bin|h|1\nsub/here.bin|h|1\nmissing.bin|m|2\nfolder.bin|f|3\nchanged.bin|old|4\ntwo|t\n../l|l\n";
    // The line with an empty path gives neither an item nor a message, while ../out is refused
    // with an error.
    const std::string server =
        "here.bin|h|1\nsub/here.bin|h|1\nmissing.bin|m|2\nfolder.bin|f|3\n\nchanged.bin|new|4\n"
        "two|t|6\nnew.bin|n|5\n|x|1\n../out|o|1\ndup|1|1\ndup|2|9\n";
    const UpdateSet set = GetNeedDownLoadList(local, server);
    EXPECT_EQ(ItemsOf(set), (Items{{"missing.bin", {2, "m", kKeep}},
                                   {"folder.bin", {3, "f", kKeep}},
                                   {"changed.bin", {4, "new", 5}},
                                   {"two", {6, "t", kKeep}},  // the sandbox list needs no size
                                   {"new.bin", {5, "n", kAppend}},
                                   {"dup", {9, "2", kAppend}}}));
    EXPECT_EQ(set.TotalSize(), 2 + 3 + 4 + 6 + 5 + 9);
    EXPECT_EQ(set.NewFilesSize(), 5 + 9);
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Error),
        ElementsAre("server files.txt line 9: path \"../out\" would leave its folder; the line is refused, "
                    "in \"../out|o|1\"",
                    "sandbox files.txt line 6: path \"../l\" would leave its folder; the line is refused, "
                    "in \"../l|l\""));
}

// The same list is passed for both sides, so no line can differ and presence on disk alone
// decides.
TEST_F(FullDownloadPlanningTest, EveryFilePresentAndListedGivesAnEmptySet) {
    Vela::Testing::Release release;
    release.files = {{"ui/main.corvel3d", "main"}, {"lua/x.corvel3d", "lua"}};
    for (const auto& file : release.files) Put(file.path, file.content);
    EXPECT_TRUE(GetNeedDownLoadList(release.FilesTxt(), release.FilesTxt()).Empty());

    std::filesystem::remove(sandbox / "lua/x.corvel3d");
    const UpdateSet set = GetNeedDownLoadList(release.FilesTxt(), release.FilesTxt());
    EXPECT_EQ(ItemsOf(set), (Items{{"lua/x.corvel3d", {3, Vela::Testing::Md5Hex("lua"), kKeep}}}));
    EXPECT_THAT(log.Messages(), IsEmpty());
}

}  // namespace
}  // namespace Vela::Scence::Launch
