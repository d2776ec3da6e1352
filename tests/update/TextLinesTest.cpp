/*
 * Tests cutting list texts into lines and fields and reading numbers from them. Splitting drops
 * empty lines but gives each remaining line its position in the whole text, so that a position can
 * still be used to find the line there. Each table row runs through both variants of a function,
 * so their differences stand side by side.
 */
#include "update/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace Vela::Scence::Launch {
namespace {

using Lines = std::vector<std::pair<std::size_t, std::string>>;

// Turns the lines into plain pairs of position and text, which compare with == and print readably
// when a test fails.
Lines Flatten(const std::vector<TextLine>& lines) {
    Lines out;
    for (const TextLine& line : lines) out.emplace_back(line.index, std::string(line.text));
    return out;
}

struct SplitCase {
    std::string name;
    std::string text;
    Lines lineFeedOnly;  // SplitLines
    Lines anyEnd;        // SplitLines(..., LineEnd::Any)
};

TEST(TextLinesTest, SplitsKeepPositionsAndSkipEmptyLines) {
    const std::string bom = "\xEF\xBB\xBF";
    // Positions count the empty lines that are left out: "\na\n\n\nb\n" gives a at 1 and b at 4.
    // Splitting at line feeds alone keeps a CR in the text, yet drops a line that is nothing but a
    // CR, so "a\r\n\r\nb" has b at 2 either way. With LineEnd::Any a lone CR ends a line too,
    // which moves later positions: in "a\rb\nc" the c is at 2 instead of 1, and in "a\r\r\nb" the
    // b is at 2.
    const SplitCase cases[] = {
        {"empty text", "", {}, {}},
        {"only line feeds", "\n\n", {}, {}},
        {"no final line feed", "a\nb", {{0, "a"}, {1, "b"}}, {{0, "a"}, {1, "b"}}},
        {"empty positions count", "\na\n\n\nb\n", {{1, "a"}, {4, "b"}}, {{1, "a"}, {4, "b"}}},
        {"crlf", "a|1\r\nb|2\r\n", {{0, "a|1\r"}, {1, "b|2\r"}}, {{0, "a|1"}, {1, "b|2"}}},
        {"crlf empty line", "a\r\n\r\nb", {{0, "a\r"}, {2, "b"}}, {{0, "a"}, {2, "b"}}},
        {"blank line is not empty", "a\n \n", {{0, "a"}, {1, " "}}, {{0, "a"}, {1, " "}}},
        {"lone cr", "a\rb\nc", {{0, "a\rb"}, {1, "c"}}, {{0, "a"}, {1, "b"}, {2, "c"}}},
        {"cr cr lf is an empty line", "a\r\r\nb", {{0, "a\r\r"}, {1, "b"}}, {{0, "a"}, {2, "b"}}},
        {"cr at the very end", "a\r", {{0, "a\r"}}, {{0, "a"}}},
        {"bom is not part of line 0", bom + "a|x|1\nb", {{0, "a|x|1"}, {1, "b"}}, {{0, "a|x|1"}, {1, "b"}}},
        {"bom alone", bom, {}, {}},
        {"bom only at the start", "a\n" + bom + "b", {{0, "a"}, {1, bom + "b"}}, {{0, "a"}, {1, bom + "b"}}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(Flatten(SplitLines(c.text)), c.lineFeedOnly) << c.name;
        EXPECT_EQ(Flatten(SplitLines(c.text, LineEnd::Any)), c.anyEnd) << c.name;
    }
}

TEST(TextLinesTest, SplitFieldsKeepsEmptyFields) {
    using Fields = std::vector<std::string_view>;
    // The number of fields is the number of bars plus one, so "a||" has three and an empty text
    // has one empty field. Callers can tell a malformed line by the count.
    EXPECT_EQ(SplitFields("a|b|10"), (Fields{"a", "b", "10"}));
    EXPECT_EQ(SplitFields("a||"), (Fields{"a", "", ""}));
    EXPECT_EQ(SplitFields("|"), (Fields{"", ""}));
    EXPECT_EQ(SplitFields(""), (Fields{""}));
    EXPECT_EQ(SplitFields("ui/main"), (Fields{"ui/main"}));
}

TEST(TextLinesTest, IntegersAcceptSurroundingWhiteSpaceOnly) {
    struct Case {
        std::string_view text;
        // Both results are held as 64-bit values so one table serves both widths.
        std::optional<std::int64_t> as32, as64;
    };
    // A value outside the range gives nullopt and is not clamped or wrapped: 2147483648 is one too
    // many for 32 bits but fine for 64. One sign is allowed, and a sign or white space without
    // digits is refused, as is anything left over after the number.
    const Case cases[] = {
        {"1200", 1200, 1200},
        {"1200\r", 1200, 1200},
        {" \t1200 \r\n", 1200, 1200},
        {"+7", 7, 7},
        {"-7", -7, -7},
        {"0", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483648", -2147483648LL, -2147483648LL},
        {"5000000000", std::nullopt, 5000000000LL},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" \r", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"1,200", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::int64_t> got32;
        // The 32-bit result is widened by hand to match the type of the expected column.
        if (auto v = ParseInt32(c.text)) got32 = *v;
        EXPECT_EQ(got32, c.as32) << '"' << c.text << '"';
        EXPECT_EQ(ParseInt64(c.text), c.as64) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace Vela::Scence::Launch
