/*
 * Checks how a build's files are joined into one pack per level and cut apart again. A text list
 * of "path|size" lines, each group closed by a level number, is split into parallel lists of
 * levels, paths and sizes; Pack and Unpack both work from those lists, since the pack itself
 * stores neither names nor sizes. Tests write small files into a temporary folder, run a step,
 * then compare the files on disk and the captured log. The static usePack switch is shared by all
 * tests, so the fixture restores it.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "TestFiles.h"
#include "TempFolder.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "update/AppSplitUtil.h"

namespace Vela {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Testing::Get;
using Testing::Put;

// A missing root gives an empty list, so "nothing was written" holds whether or not the folder was
// created. Directory iteration has no fixed order, hence the sort; generic_string keeps "/" as the
// separator on every platform.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

class AppSplitUtilTest : public ::testing::Test {
protected:
    // Done in the destructor so that the switch is restored even when an ASSERT leaves the test
    // early.
    ~AppSplitUtilTest() override { AppSplitUtil::usePack = true; }
    // Roots end in "/": paths are appended to them as they are.
    std::string Root(std::string_view name) const { return (folder / name).string() + "/"; }
    Testing::TempFolder folder;
};

TEST_F(AppSplitUtilTest, TheLevelListGroupsLinesUpToEachMarker) {
    // "a" and "b" belong to marker 1 and "c" to marker 2; "d|7" has no marker after it and is
    // dropped. The carriage returns check that lists with Windows line ends parse the same.
    const std::vector<std::string> lines = {"a|10", "b|20", "1", "c|5\r", "2\r", "d|7"};
    std::vector<int> levels = {9};
    std::vector<std::vector<std::string>> paths = {{"kept"}};
    std::vector<std::vector<std::int32_t>> sizes = {{1}};
    ASSERT_TRUE(AppSplitUtil::SplitPackByLevel(lines, levels, paths, sizes));
    EXPECT_THAT(levels, ElementsAre(9, 1, 2)) << "appended to what the lists held";
    EXPECT_THAT(paths, ElementsAre(ElementsAre("kept"), ElementsAre("a", "b"), ElementsAre("c")));
    EXPECT_THAT(sizes, ElementsAre(ElementsAre(1), ElementsAre(10, 20), ElementsAre(5)));
}

TEST_F(AppSplitUtilTest, ABadGroupedLineFailsTheWholeListAndAppendsNothing) {
    // In order: no bar, no size, not a number, negative, one more than the largest 32-bit int, and
    // too large even for 64 bits.
    const char* bad[] = {"a", "a|", "a|ten", "a|-1", "a|2147483648", "a|99999999999999999999"};
    for (const char* line : bad) {
        const std::vector<std::string> lines = {"ok|1", "1", line, "2"};
        std::vector<int> levels;
        std::vector<std::vector<std::string>> paths;
        std::vector<std::vector<std::int32_t>> sizes;
        Engine::LogCapture log;
        EXPECT_FALSE(AppSplitUtil::SplitPackByLevel(lines, levels, paths, sizes)) << line;
        EXPECT_TRUE(levels.empty() && paths.empty() && sizes.empty()) << line;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    ElementsAre(HasSubstr("line 3: expected \"path|size\"")))
            << line;
    }
    // After the last marker nothing is read, so nothing there can be wrong.
    std::vector<int> levels;
    std::vector<std::vector<std::string>> paths;
    std::vector<std::vector<std::int32_t>> sizes;
    EXPECT_TRUE(
        AppSplitUtil::SplitPackByLevel(std::vector<std::string>{"a|1", "1", "junk"}, levels, paths, sizes));
    EXPECT_THAT(levels, ElementsAre(1));
}

TEST_F(AppSplitUtilTest, PackingEveryLevelLeavesOutTheFirstGroup) {
    Put(folder / "src/a", std::string(10, 'a'));
    Put(folder / "src/b", std::string(20, 'b'));
    Put(folder / "src/c", "ccccc");
    Put(folder / "src/d", std::string(7, 'd'));
    std::vector<int> levels;
    std::vector<std::vector<std::string>> paths;
    std::vector<std::vector<std::int32_t>> sizes;
    // Gives levels {1, 2} with paths {{a, b}, {c}}. Packing all levels starts at the second group,
    // so the only pack is "2", holding c; "d" never entered the lists.
    ASSERT_TRUE(AppSplitUtil::SplitPackByLevel(
        std::vector<std::string>{"a|10", "b|20", "1", "c|5", "2", "d|7"}, levels, paths, sizes));
    Engine::LogCapture log;
    const std::string src = Root("src"), dst = (folder / "packs").string();
    EXPECT_TRUE(AppSplitUtil::Pack(src, dst, levels, paths, sizes));
    EXPECT_THAT(FilesBelow(folder / "packs"), ElementsAre("2"));
    EXPECT_EQ(Get(folder / "packs/2"), "ccccc");
    // One line comes from the call for all levels and one from the single level it packs; the
    // skipped first group logs nothing.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning),
                ElementsAre("Pack:srcRoot=" + src + ",toRoot=" + dst + ",packLevs=2,packList=2,packSizes=2",
                            "Pack:srcRoot=" + src + ",toRoot=" + dst + ",int=2,sizeLen=1,list=1,big=False"));
}

TEST_F(AppSplitUtilTest, AnUnpackedLevelGivesBackEveryFileUnderItsPath) {
    // Covers a nested path, an empty file, and a path and content outside ASCII.
    const std::vector<std::string> paths = {"ui/main.corvel3d", "empty.txt", "界面/图标.png"};
    const std::vector<std::string> contents = {std::string(3000, 'm'), "", "图标数据"};
    std::vector<std::int32_t> sizes;
    for (size_t i = 0; i < paths.size(); ++i) {
        Put(folder / "src" / paths[i], contents[i]);
        // Sizes are in bytes, not characters: the last content has 4 characters of 3 UTF-8 bytes
        // each, so 12.
        sizes.push_back(static_cast<std::int32_t>(contents[i].size()));
    }
    ASSERT_TRUE(AppSplitUtil::Pack(Root("src"), (folder / "packs").string(), 3, paths, sizes));
    const std::string pack = AppSplitUtil::GetPackPath((folder / "packs").string(), 3);
    // 3000 + 0 + 12 bytes: the contents lie end to end with no header or separators, so unpacking
    // depends on the same sizes in the same order.
    EXPECT_EQ(fs::file_size(pack), 3000u + 12u);

    Engine::LogCapture log;
    std::vector<std::tuple<int, int, std::string>> calls;
    ASSERT_TRUE(AppSplitUtil::Unpack(
        pack, Root("out"), 3, paths, sizes, true,
        [&](int i, int n, const std::string& p) { calls.emplace_back(i, n, p); }, 0));
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(Get(folder / "out" / paths[i]), contents[i]) << paths[i];
    // The callback runs once per file, the empty one included, with a zero-based index and the
    // total.
    EXPECT_THAT(calls, ElementsAre(std::tuple(0, 3, paths[0]), std::tuple(1, 3, paths[1]),
                                   std::tuple(2, 3, paths[2])));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning),
                ElementsAre("Unpack:upkfilepath=" + pack + ",toRoot=" + Root("out") +
                            ",lev=3,sizeLen=3,lisOverev=True,list=3,big=False"));

    // Without overwrite an existing file stays; missing ones are still written.
    Put(folder / "out" / paths[0], "local copy");
    fs::remove(folder / "out" / paths[2]);
    // The third file comes back right only if a skipped file still moves the read position on by
    // its size, here 3000 + 0 bytes.
    ASSERT_TRUE(AppSplitUtil::Unpack(pack, Root("out"), 3, paths, sizes, false));
    EXPECT_EQ(Get(folder / "out" / paths[0]), "local copy");
    EXPECT_EQ(Get(folder / "out" / paths[2]), contents[2]);
}

TEST_F(AppSplitUtilTest, PacksThatDoNotFitTheirListFailBeforeAnythingIsWritten) {
    Put(folder / "packs/empty", "");
    Put(folder / "packs/short", "0123456789");
    // The pack is a file name below packs/, and the error is a part of the one message expected.
    struct Case {
        const char* what;
        const char* pack;
        std::vector<std::string> paths;
        std::vector<std::int32_t> sizes;
        const char* error;
    };
    // An empty pack is refused even though its list adds up to 0 bytes. The short pack holds 10
    // bytes against 5 + 8 = 13. Several cases begin with a valid "a", so extracting file by file
    // while checking would leave it behind.
    const Case cases[] = {
        {"an empty pack", "empty", {"a"}, {0}, "the pack is empty"},
        {"no pack", "missing", {"a"}, {1}, "no such pack file"},
        {"a short pack", "short", {"a", "b"}, {5, 8}, "fewer than the 13 its list gives"},
        {"a path above the root", "short", {"a", "../escape"}, {1, 1}, "\"../escape\" would leave its root"},
        {"an absolute path", "short", {"/tmp/escape"}, {1}, "would leave its root"},
        {"a backslash path above the root", "short", {"..\\escape"}, {1}, "would leave its root"},
        {"a negative size", "short", {"a", "b"}, {1, -1}, "the size of \"b\" is negative"},
        {"more paths than sizes", "short", {"a", "b"}, {1}, "2 paths but 1 sizes"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        // The root lies one folder deeper than the tree checked below, so a path that climbed out
        // with "../" would land in out/ and be found.
        EXPECT_FALSE(AppSplitUtil::Unpack((folder / "packs" / c.pack).string(), Root("out/deep"), 1, c.paths,
                                          c.sizes, true))
            << c.what;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre(HasSubstr(c.error))) << c.what;
        EXPECT_THAT(FilesBelow(folder / "out"), IsEmpty()) << c.what;
    }
}

TEST_F(AppSplitUtilTest, PackingRefusesBadListsAndReportsSizeMismatches) {
    Put(folder / "src/a", "aaaaa");
    Put(folder / "src/b", "bb");
    {
        // The inner block ends this capture before the next one starts.
        Engine::LogCapture log;
        // In both refused calls the first file is good, so a pack opened before the whole list was
        // checked would show up as a partial file.
        EXPECT_FALSE(AppSplitUtil::Pack(Root("src"), (folder / "packs").string(), 1,
                                        std::vector<std::string>{"a", "../b"},
                                        std::vector<std::int32_t>{5, 2}));
        EXPECT_FALSE(AppSplitUtil::Pack(Root("src"), (folder / "packs").string(), 1,
                                        std::vector<std::string>{"a", "gone"},
                                        std::vector<std::int32_t>{5, 2}));
        EXPECT_THAT(FilesBelow(folder / "packs"), IsEmpty()) << "no pack, not even a partial one";
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    ElementsAre(HasSubstr("would leave its root"), HasSubstr("gone")));
    }
    Engine::LogCapture log;
    // The list says 4 bytes for "a" but the file has 5. Unlike a bad path, this does not stop the
    // packing: the whole file goes in, the call returns false, and the log gives listed size, real
    // size and path.
    EXPECT_FALSE(AppSplitUtil::Pack(Root("src"), (folder / "packs").string(), 1,
                                    std::vector<std::string>{"a", "b"}, std::vector<std::int32_t>{4, 2}))
        << "a pack its list does not describe is no success";
    EXPECT_EQ(Get(folder / "packs/1"), "aaaaabb") << "packing goes on";
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre("4-5___" + Root("src") + "a"));
}

TEST_F(AppSplitUtilTest, WithoutPacksTheFilesAreCopiedUnderTheirPaths) {
    // With packs switched off the same Pack call copies single files, and the level number 4 does
    // not appear in the result.
    AppSplitUtil::usePack = false;
    Put(folder / "src/ui/a.txt", "a");
    Put(folder / "src/b.txt", "b");
    ASSERT_TRUE(AppSplitUtil::Pack(Root("src"), Root("dst"), 4, std::vector<std::string>{"ui/a.txt", "b.txt"},
                                   std::vector<std::int32_t>{1, 1}));
    EXPECT_THAT(FilesBelow(folder / "dst"), ElementsAre("b.txt", "ui/a.txt"));
}

TEST_F(AppSplitUtilTest, SmallHelpers) {
    EXPECT_EQ(AppSplitUtil::GetPackPath("root/AppSplitDir", 12), "root/AppSplitDir/12");
    // Holds on little-endian hosts, the only kind this test passes on.
    EXPECT_FALSE(AppSplitUtil::IsBigEndian());
    ByteArray bytes = {1, 2, 3, 4};
    AppSplitUtil::ReverseBytes(bytes);
    EXPECT_THAT(bytes, ElementsAre(4, 3, 2, 1));

    Engine::LogCapture log;
    // A placeholder may repeat, and a bool prints as "True". One whose index has no argument stays
    // in the text as written.
    AppSplitUtil::Print("{0}:{1}:{0}", std::string("x"), true);
    AppSplitUtil::Print("{2} has no argument", 1);
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning), ElementsAre("x:True:x", "{2} has no argument"));
}

TEST_F(AppSplitUtilTest, TheListAndTheVersionComeFromTheBuiltInResources) {
    Engine::Application::Reset();
    // Held by pointer so that the engine can be destroyed before the final Application::Reset.
    auto engine = std::make_unique<Engine::Engine>();
    Engine::Application::SetDataPath(folder.Path());
    // The same call finds the file once it exists, so a miss must not be remembered.
    EXPECT_EQ(AppSplitUtil::GetFilesList(), "") << "missing: empty";
    Put(folder / "resources/filesList.txt", "a|1\n1\n");
    Put(folder / "resources/appVer.txt", "1.20200712.0");
    EXPECT_EQ(AppSplitUtil::GetFilesList(), "a|1\n1\n");
    EXPECT_EQ(AppSplitUtil::GetAppVer(), "1.20200712.0");
    engine.reset();
    Engine::Application::Reset();
}

}  // namespace
}  // namespace Vela
