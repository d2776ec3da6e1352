#include "update/FileListParser.h"

#include <gmock/gmock.h>

#include "engine/core/Log.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct LineCase {
    std::string line;
    bool kept;
    std::int32_t plannedSize;  // when kept
    std::string log;           // the one message the line gives, "" for none
};

// One line of files.txt at position 2 (after two empty positions), read as the full pass does.
TEST(FileListParserTest, EachEntryLineIsKeptSkippedOrRefusedOnItsOwn) {
    const std::string files = "sandbox files.txt line 2: ";
    const LineCase cases[] = {
        {"a|m|10", true, 10, ""},
        {"a|m|10\r", true, 10, ""},  // the CR stays in the size field, which still parses
        {"a|m|10|extra", true, 10, ""},
        {"a|m|123456789", true, 123456789, ""},
        {"a|m|-5", true, -5, ""},  // sizes are signed
        {"a|m|x", true, 0,
         files + "size \"x\" is not a whole number of at most 32 bits; it counts as 0, in \"a|m|x\""},
        {"a|m|5000000000", true, 0,
         files + "size \"5000000000\" is not a whole number of at most 32 bits; it counts as 0, in "
                 "\"a|m|5000000000\""},
        {"a|m|", true, 0,
         files + "size \"\" is not a whole number of at most 32 bits; it counts as 0, in \"a|m|\""},
        {"\r", false, 0, ""},  // the empty line of a CRLF file
        {"|m|1", false, 0, ""},
        {"a|m", false, 0, files + "expected path|md5|size; the line is skipped, in \"a|m\""},
        {"a", false, 0, files + "expected path|md5|size; the line is skipped, in \"a\""},
        {"../a|m|1", false, 0,
         files + "path \"../a\" would leave its folder; the line is refused, in \"../a|m|1\""},
        {"ui\\..\\..\\a|m|1", false, 0,
         files + R"(path "ui\..\..\a" would leave its folder; the line is refused, in "ui\..\..\a|m|1")"},
        {"/etc/passwd|m|1", false, 0,
         files + "path \"/etc/passwd\" would leave its folder; the line is refused, in \"/etc/passwd|m|1\""},
    };
    for (const LineCase& c : cases) {
        Engine::LogCapture log;
        const std::string text = "\n\n" + c.line + "\nlast|z|1\n";
        std::size_t unread = 99;
        const ResCheckDataMap map =
            GetResCheckDataByFileContext({"sandbox files.txt", text}, {"sandbox files.txt", text}, &unread);
        // Every line but the empty one that gives no entry, or a size that is not a number, counts
        // as unread: a server list with one refuses the comparison.
        EXPECT_EQ(unread, c.line != "\r" && (!c.kept || !c.log.empty()) ? 1u : 0u) << c.line;
        // One bad line never costs the others.
        ASSERT_TRUE(map.Contains("last")) << c.line;
        EXPECT_EQ(map.Find("last")->fileIndex, 3) << c.line;
        EXPECT_EQ(map.size(), c.kept ? 2u : 1u) << c.line;
        if (c.kept) {
            const ListFileEntry& entry = *map.Find("a");
            EXPECT_EQ(entry.fileIndex, 2);
            EXPECT_EQ(entry.fileContext, c.line);
            EXPECT_EQ(entry.fileMd5, "m");
            EXPECT_EQ(entry.SizeForPlanning(), c.plannedSize) << c.line;
        }
        // Read as key list and md5 list at once, a line still reports once.
        if (c.log.empty())
            EXPECT_THAT(log.Messages(), IsEmpty()) << c.line;
        else
            EXPECT_THAT(log.Messages(), ElementsAre(c.log)) << c.line;
    }
}

// Key and md5 list apart (the base pass): unread lines of either count, a bare path the md5 list
// lacks included, each line once.
TEST(FileListParserTest, UnreadLinesOfBothListsAreCounted) {
    struct Case {
        std::string keys, md5s;
        std::size_t unread;
    };
    const Case cases[] = {
        {"a\nb|m|2\n", "a|m|1\n", 0},
        {"a\ngone\n", "a|m|1\n", 1},
        {"<html>\n<body>x</body>\n</html>\n", "a|m|1\n", 3},
        {"a\n", "a|m|1\na|b|c\n", 1},
        {"a\nx|y\n", "a|m|1\n<p|q>\n", 2},
        {"../a\n", "a|m|1\n", 1},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        std::size_t unread = 99;
        GetResCheckDataByFileContext({"server baseFile.txt", c.keys}, {"server files.txt", c.md5s}, &unread);
        EXPECT_EQ(unread, c.unread) << c.keys << " / " << c.md5s;
    }
}

// Fields of real lengths, their bars before, on and after each eight bytes of the line.
TEST(FileListParserTest, LongFieldsAreCutAtTheirBars) {
    struct Case {
        std::string line, name, md5, size;
    };
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"assets/ui/panel1/item_1.corvel3d|" + md5 + "|1200", "assets/ui/panel1/item_1.corvel3d", md5, "1200"},
        {"1234567|" + md5 + "|1200|more|fields", "1234567", md5, "1200"},
        {"12345678|1234567|12345678901234567", "12345678", "1234567", "12345678901234567"},
        {"123456789012345|x||", "123456789012345", "x", ""},
        {"1234567812345678|" + md5 + "|" + md5, "1234567812345678", md5, md5},
    };
    for (const Case& c : cases) {
        const std::optional<ListFileEntry> entry = ListFileEntry::FromLine(c.line, 4);
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->fileName, c.name) << c.line;
        EXPECT_EQ(entry->fileMd5, c.md5) << c.line;
        EXPECT_EQ(entry->fileSize, c.size) << c.line;
        EXPECT_EQ(entry->fileContext, c.line);
        EXPECT_EQ(entry->fileIndex, 4);
    }
    EXPECT_FALSE(ListFileEntry::FromLine("assets/ui/panel1/item_1.corvel3d|" + md5, 0));
}

TEST(FileListParserTest, APathListedTwiceTakesTheLaterLineInTheFirstPlace) {
    Engine::LogCapture log;
    const std::string files = "a|m1|1\nb|m|2\na|m2|3\n";
    const ResCheckDataMap map =
        GetResCheckDataByFileContext({"server files.txt", files}, {"server files.txt", files});
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(map.Find("a")->fileMd5, "m2");
    EXPECT_EQ(map.Find("a")->fileIndex, 2);
    EXPECT_EQ(map.Find("a")->fileSize, "3");
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Warning),
        ElementsAre(
            "server files.txt line 2: path \"a\" was listed before, on line 0; this line replaces it, "
            "in \"a|m2|3\""));
}

TEST(FileListParserTest, BaseFileBarePathsTakeMd5AndSizeFromFilesTxtWithTheirOwnPosition) {
    Engine::LogCapture log;
    const std::string files = "ui/main|abc|1200\nother|o|1\nui/main|abd|1300\n";
    const std::string base = "ui/main\n\nlua/x|def|7\r\nui/gone\n../up\nui/main\r\nother\n";
    const ResCheckDataMap map =
        GetResCheckDataByFileContext({"sandbox baseFile.txt", base}, {"sandbox files.txt", files});

    // The result holds the key list's paths only, in its order; the md5 list's later line counts.
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"ui/main", "lua/x", "other"}));
    const ListFileEntry& main = *map.Find("ui/main");
    EXPECT_EQ(main.fileMd5, "abd");
    EXPECT_EQ(main.fileSize, "1300");
    EXPECT_EQ(main.fileIndex, 0);
    EXPECT_EQ(main.fileContext, "ui/main|abd|1300");
    EXPECT_EQ(map.Find("lua/x")->fileIndex, 2);
    EXPECT_EQ(map.Find("lua/x")->SizeForPlanning(), 7);
    EXPECT_EQ(map.Find("other")->fileIndex, 6);

    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Error),
        ElementsAre("sandbox baseFile.txt line 3: the path is not listed in sandbox files.txt; the line is "
                    "left out, in \"ui/gone\"",
                    "sandbox baseFile.txt line 4: path \"../up\" would leave its folder; the line is "
                    "refused, in \"../up\"",
                    // A bare path keeps a CR at its end: it is another path.
                    "sandbox baseFile.txt line 5: the path is not listed in sandbox files.txt; the line is "
                    "left out, in \"ui/main\\r\""));
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Warning),
        ElementsAre("sandbox files.txt line 2: path \"ui/main\" was listed before, on line 0; this line "
                    "replaces it, in \"ui/main|abd|1300\""));
}

}  // namespace
}  // namespace Vela::Scence::Launch
