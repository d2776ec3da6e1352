/*
 * Checks how the text lists of an update become entries of path, md5, size and line position. A
 * single line is parsed first, then a whole list, which fails altogether on one bad line. The
 * parsed server list is indexed by path, and that index then fills in the bare paths of
 * baseFile.txt and rewrites a list of files still to download. Positions count from 0 and include
 * empty lines, both in the entries and in the logged errors.
 */
#include "update/FileEntry.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace Vela::Scence::Launch {
namespace {

TEST(FileEntryTest, ParsesEntryLines) {
    struct Case {
        std::string_view line;
        SizeWidth width;
        std::optional<FileEntry> expected;
    };
    // A line parsed alone has no place in a list, so the expected position is 0.
    const auto Entry = [](std::string path, std::string md5, std::int64_t size) {
        return std::optional<FileEntry>(FileEntry{std::move(path), std::move(md5), size, 0});
    };
    constexpr auto k32 = SizeWidth::Bits32;
    constexpr auto k64 = SizeWidth::Bits64;
    const Case cases[] = {
        {"ui/main.corvel3d|abc|1200", k32, Entry("ui/main.corvel3d", "abc", 1200)},
        {"ui/main|abc|1200\r", k32, Entry("ui/main", "abc", 1200)},
        {"ui/main|abc| 1200 ", k64, Entry("ui/main", "abc", 1200)},
        {"ui/main|ABC|0|extra|", k32, Entry("ui/main", "ABC", 0)},  // md5 case is kept
        {"big.bin|m|5000000000", k64, Entry("big.bin", "m", 5000000000LL)},
        {"big.bin|m|5000000000", k32, std::nullopt},
        {"a|m|", k32, std::nullopt},
        {"a|m", k64, std::nullopt},
        {"a", k64, std::nullopt},
        {"", k64, std::nullopt},
        {"a|m|12a", k64, std::nullopt},
        {"a|m|-1", k64, std::nullopt},
        {"|m|1", k64, std::nullopt},
        {"../outside|m|1", k64, std::nullopt},
        {"ui/..\\..\\outside|m|1", k64, std::nullopt},
        {"/etc/passwd|m|1", k64, std::nullopt},
        {"ui/a..b|m|1", k64, Entry("ui/a..b", "m", 1)},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<FileEntry> got = ParseFileEntry(c.line, c.width, &error);
        EXPECT_EQ(got, c.expected) << '"' << c.line << '"';
        // The error text is filled exactly when no entry comes back, so a caller may rely on
        // either sign.
        EXPECT_EQ(error.empty(), got.has_value()) << '"' << c.line << "\": " << error;
    }
}

TEST(FileEntryTest, FileListKeepsLinePositionsAndFailsOnABadLine) {
    Engine::LogCapture capture;
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows: joined to the "a" of the first path, \xBF would be read as \xBFa.
    auto list = ParseFileList(
        "\xEF\xBB\xBF"
        "a|1|10\r\n\r\nb|2|20\n\nc|3|30",
        "files.txt", SizeWidth::Bits32);
    ASSERT_TRUE(list);
    // No mark in the first path; the empty CRLF line and the empty line still count as positions.
    EXPECT_EQ(*list, (std::vector<FileEntry>{{"a", "1", 10, 0}, {"b", "2", 20, 2}, {"c", "3", 30, 4}}));
    EXPECT_TRUE(capture.Messages().empty());

    // A line with just a space is not an empty line and fails. In the last text two empty lines
    // and a good one come first, so the bad path is at position 3; the control character in the
    // md5 before it is accepted.
    const std::pair<std::string_view, std::string> failures[] = {
        {"a|1|10\nb|2|x\n", "files.txt line 1: size \"x\" is not a 64-bit number in \"b|2|x\""},
        {"a|1|10\n \n", "files.txt line 1: expected path|md5|size in \" \""},
        {"\n\na|1\x01|10|\n..|m|1",
         "files.txt line 3: path \"..\" is not a relative path inside the root in \"..|m|1\""},
    };
    for (const auto& [text, log] : failures) {
        EXPECT_FALSE(ParseFileList(text, "files.txt", SizeWidth::Bits64)) << text;
        EXPECT_TRUE(capture.Contains(log)) << ::testing::PrintToString(capture.Messages());
    }
}

TEST(FileEntryTest, BaseFileBarePathsTakeMd5AndSizeFromFilesTxt) {
    Engine::LogCapture capture;
    auto files =
        ParseFileList("ui/main|abc|1200\nbig|m|5000000000\nother|o|1\n", "files.txt", SizeWidth::Bits64);
    ASSERT_TRUE(files);
    const FileEntryIndex index = IndexByPath(*files);

    // A bare path takes md5 and size from the index but keeps its own position. A full line brings
    // its own values, so lua/x need not be in files.txt.
    auto base = ParseBaseFileList("ui/main\n\nlua/x|def|7\r\n", index, SizeWidth::Bits32);
    ASSERT_TRUE(base);
    EXPECT_EQ(*base, (std::vector<FileEntry>{{"ui/main", "abc", 1200, 0}, {"lua/x", "def", 7, 2}}));

    struct Case {
        std::string_view text;
        SizeWidth width;
        std::string log;
    };
    // A carriage return is dropped after a size but stays part of a bare path, so "ui/main\r" is
    // not found. The width also applies to sizes taken from the index: 5000000000 was read as 64
    // bits and is refused here for 32.
    const Case failures[] = {
        {"ui/main\nui/gone\n", SizeWidth::Bits64,
         "baseFile.txt line 1: bare path not listed in files.txt in \"ui/gone\""},
        {"ui/main\r\n", SizeWidth::Bits64,
         "baseFile.txt line 0: bare path not listed in files.txt in \"ui/main\\r\""},
        {"big\n", SizeWidth::Bits32,
         "baseFile.txt line 0: size 5000000000 is not a 32-bit number in \"big\""},
        {"ui/main|abc\n", SizeWidth::Bits64,
         "baseFile.txt line 0: expected path|md5|size in \"ui/main|abc\""},
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(ParseBaseFileList(c.text, index, c.width)) << c.text;
        EXPECT_TRUE(capture.Contains(c.log)) << ::testing::PrintToString(capture.Messages());
    }
    // The same line passes with 64 bits, so the refusal above came from the width alone.
    EXPECT_TRUE(ParseBaseFileList("big\n", index, SizeWidth::Bits64));
}

TEST(FileEntryTest, DownFileIsRewrittenAgainstTheServerList) {
    auto server = ParseFileList("a|y|10\nb|n|20\r\nc|c|30\n", "files.txt", SizeWidth::Bits64);
    ASSERT_TRUE(server);
    const FileEntryIndex index = IndexByPath(*server);

    // Only the first field of a line counts; the others are replaced by the server's. "b|old\rc"
    // therefore becomes "b|n|20", and a path named twice is written twice.
    const DownFileRewrite rewrite =
        RewriteDownFile("a|x\ngone|x\r\nb|old\rc\n\nb|n|20\nA|x\n|x\na|x|extra\n", index);
    // "c" has one field, "A" differs in case, "" is no path: all dropped. The server's CR is not copied.
    EXPECT_EQ(rewrite.text, "a|y|10\nb|n|20\nb|n|20\na|y|10\n");
    // Each path is listed once, in the order of its first line, although the text has both twice.
    EXPECT_EQ(rewrite.joined, (std::vector<std::string>{"a", "b"}));

    const DownFileRewrite empty = RewriteDownFile("", index);
    EXPECT_EQ(empty.text, "");
    EXPECT_TRUE(empty.joined.empty());
}

}  // namespace
}  // namespace Vela::Scence::Launch
