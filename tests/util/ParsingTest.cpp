// Numbers, lists and tables out of configuration text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "util/NumberForms.h"
#include "util/StrToListUtil.h"
#include "util/StrToNumUtil.h"

namespace Vela::Tool {
namespace {

using Engine::LogCapture;
using Strings = std::vector<std::string>;

// No value means that the text must be refused, which keeps a refusal apart from a parsed 0.
struct IntCase {
    std::string text;
    std::optional<std::int32_t> value;
};

TEST(UtilNumberForms, Int32) {
    // The whole text has to be a number: no white space is trimmed and no valid start is accepted.
    // The smallest value is listed because its magnitude, 2147483648, does not fit a positive
    // 32-bit int. The last text has an explicit length, so the zero byte is part of it.
    const std::vector<IntCase> cases = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1,000", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1 2", std::nullopt},
        {"١٢", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const IntCase& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(UtilNumberForms, UInt64) {
    // A minus sign is accepted for zero alone. The text -1 is refused and does not wrap round to
    // the largest value.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
        {"0", 0},
        {"+7", 7},
        {"-0", 0},
        {"-1", std::nullopt},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseUInt64(text), value) << '"' << text << '"';
}

TEST(UtilNumberForms, Float) {
    // Too large is refused, too small becomes 0. The size of the exponent alone does not decide:
    // 0.0000e999999999999 is 0, because its digits are all zero. Words for infinity and NaN are
    // refused, as are hexadecimal forms and a decimal comma.
    const std::vector<std::pair<std::string, std::optional<float>>> cases = {
        {"1.5", 1.5f},
        {"-1.5", -1.5f},
        {"+1.5", 1.5f},
        {"3", 3.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {"2.5e+2", 250.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e-60", 0.0f},
        {"0.0000e999999999999", 0.0f},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e999999999999999999", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1,5", std::nullopt},
        {"1e", std::nullopt},
        {"e3", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {" 1", std::nullopt},
    };
    // Compares floats exactly, so a result has to be the same float as the literal.
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseFloat(text), value) << '"' << text << '"';
}

TEST(UtilStrToNum, TrimsUnicodeWhiteSpaceAndLogsWhatDoesNotParse) {
    LogCapture log;
    // Unlike the strict parsers above, these functions trim both ends first.
    EXPECT_EQ(StrToNumUtil::StrToInt(" \t12\r\n"), 12);
    EXPECT_EQ(StrToNumUtil::StrToInt("\u3000"
                                     "34\u00A0"),
              34);  // ideographic and no-break spaces
    EXPECT_EQ(StrToNumUtil::StrToULong("\u2028"
                                       "56"),
              56u);
    EXPECT_FLOAT_EQ(StrToNumUtil::StrToFloat(" 2.5 "), 2.5f);
    EXPECT_TRUE(log.Messages().empty());

    EXPECT_EQ(StrToNumUtil::StrToInt("x"), 0);
    // Its message has the same wording as that of StrToInt, as the expected list below shows.
    EXPECT_EQ(StrToNumUtil::StrToULong("-3"), 0u);
    EXPECT_EQ(StrToNumUtil::StrToFloat("1e40"), 0.0f);
    // The second argument turns the message off; the result is still 0.
    EXPECT_EQ(StrToNumUtil::StrToInt("quiet", false), 0);
    // The line feed, the escape character and the invalid byte must appear in the log as visible
    // escapes, so the message stays on one line.
    EXPECT_EQ(StrToNumUtil::StrToInt("bad\n\x1b[31m\xff"), 0);
    // Five calls failed, but four messages are expected, in the order of the calls: the quiet one
    // is left out.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error),
              (Strings{"文本转整数有误:x", "文本转整数有误:-3", "文本转浮点数有误:1e40",
                       "文本转整数有误:bad\\n\\x1b[31m\\xff"}));
}

TEST(UtilStrToNum, Bool) {
    // The word true gives true in any letter case and with white space around it. Other text, 1
    // included, gives false without a sign that it was not understood.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true}, {"TRUE", true}, {" True\n", true}, {"false", false},
        {"1", false},   {"", false},    {"truex", false},  {"t rue", false},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToNumUtil::StrToBool(text), value) << text;
}

struct ListCase {
    std::string text;
    // When set, the items stand in double quotes: the quotes come off and the text inside is
    // trimmed.
    bool yin = false;
    // When set, a slash separates the items, but a comma in the text takes precedence: 1/2,3 gives
    // 1/2 and 3.
    bool xie = false;
    Strings list;
};

TEST(UtilStrToList, StrToStrList) {
    // Empty parts at the end are dropped, those at the start or in the middle stay, so positions
    // are kept: ",a" gives an empty part and a. A part of white space counts as empty here, as "a,
    // ," gives just a.
    const std::vector<ListCase> cases = {
        {"a, b,,", false, false, {"a", "b"}},
        {"a,,b", false, false, {"a", "", "b"}},
        {"a, ,", false, false, {"a"}},
        {"", false, false, {}},
        {",,", false, false, {}},
        {",a", false, false, {"", "a"}},
        {"1/2/3", false, true, {"1", "2", "3"}},
        {"1/2/3", false, false, {"1/2/3"}},
        {"1/2,3", false, true, {"1/2", "3"}},
        {"\"ab\",\" c d \"", true, false, {"ab", "c d"}},
        {"plain text", true, false, {"plain text"}},
        {"", true, false, {}},
        {"\"\",\"x\",\"\"", true, false, {"", "x"}},
        {"\"open", true, false, {"open"}},
        {"  \u00A0a\u3000,b", false, false, {"a", "b"}},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(StrToListUtil::StrToStrList(c.text, c.yin, c.xie), c.list) << '"' << c.text << '"';
    // Here a space stands between the quoted items and no comma is needed.
    EXPECT_EQ(StrToListUtil::StrToStrListA("\"a\" \"b\""), (Strings{"a", "b"}));
}

TEST(UtilStrToList, NumberListsCountBadPartsAsZeroAndLogThem) {
    LogCapture log;
    // A bad part becomes 0 and is not left out, so the numbers after it keep their positions.
    EXPECT_EQ(StrToListUtil::StrToIntList("1,x,3", false), (std::vector<std::int32_t>{1, 0, 3}));
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), (Strings{"文本转整数有误:x"}));
    EXPECT_EQ(StrToListUtil::StrToIntList("4/5", true), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(StrToListUtil::StrToIntList("1,2,,", false), (std::vector<std::int32_t>{1, 2}));
    // The largest 64-bit value has to come through exactly, which a detour through a double would
    // not manage.
    EXPECT_EQ(StrToListUtil::StrToULongList("18446744073709551615, 2", false),
              (std::vector<std::uint64_t>{18446744073709551615u, 2}));
    EXPECT_EQ(StrToListUtil::StrToFloatList("1.5, -2e1 ,nan", false),
              (std::vector<float>{1.5f, -20.0f, 0.0f}));
    EXPECT_TRUE(log.Contains("文本转浮点数有误:nan"));
    // An empty text is a list without entries, not a list with one 0.
    EXPECT_TRUE(StrToListUtil::StrToIntList("", false).empty());
}

// The mark cut ends a block, and the text from there to the next cut2 is skipped.
struct CodeCase {
    std::string text, cut, cut2;
    Strings blocks;
};

TEST(UtilStrToList, StrToCodeList) {
    // In the first text, 1,2 is read up to //, "row one" is skipped to the line feed, and 3,4
    // follows. A last block needs no mark after it. With an empty cut the whole text is one block;
    // with an empty cut2 nothing is skipped, so the text is simply split at cut.
    const std::vector<CodeCase> cases = {
        {"1,2//row one\n3,4//row two", "//", "\n", {"1,2", "3,4"}},
        {"1,2//row one\n3,4//row two\n", "//", "\n", {"1,2", "3,4"}},
        {"1,2//row one\n3,4", "//", "\n", {"1,2", "3,4"}},
        // A row without a comment runs on into the next line.
        {"1,2\n3//c\n4//d", "//", "\n", {"1,2\n3", "4"}},
        // A part emptied by trimming stays; one empty before it was trimmed ends the list.
        {"a//c\n  //d\nb//e", "//", "\n", {"a", "", "b"}},
        {"a//c\n//d\n", "//", "\n", {"a"}},
        {"", "//", "\n", {}},
        {"no comment", "//", "\n", {"no comment"}},
        {"x//y", "", "\n", {"x//y"}},
        {"a|b|c", "|", "", {"a", "b", "c"}},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(StrToListUtil::StrToCodeList(c.text, c.cut, c.cut2), c.blocks) << '"' << c.text << '"';
}

TEST(UtilStrToList, Tables) {
    LogCapture log;
    // Comments are cut off as in StrToCodeList, with // and a line feed as marks, and what is left
    // of each row is read as a list.
    EXPECT_EQ(StrToListUtil::StrToIntList2("1,2//row one\n3,4//row two"),
              (std::vector<std::vector<std::int32_t>>{{1, 2}, {3, 4}}));
    // Rows may differ in length.
    EXPECT_EQ(StrToListUtil::StrToFloatList2("0.5//a\n-1.25,2//b"),
              (std::vector<std::vector<float>>{{0.5f}, {-1.25f, 2.0f}}));
    EXPECT_EQ(StrToListUtil::StrToStrListA2("\"a\",\"b\"//x\n\"c\"//y"),
              (std::vector<Strings>{{"a", "b"}, {"c"}}));
    EXPECT_TRUE(log.Messages().empty());
}

TEST(UtilStrToList, StrToVec3) {
    LogCapture log;
    // Missing components are 0, and numbers after the third are ignored in the next line.
    EXPECT_EQ(StrToListUtil::StrToVec3("1.5"), glm::vec3(1.5f, 0, 0));
    EXPECT_EQ(StrToListUtil::StrToVec3("1,2,3,4"), glm::vec3(1, 2, 3));
    EXPECT_EQ(StrToListUtil::StrToVec3(""), glm::vec3(0));
    // The empty middle part still takes its place, so 3 goes to z and y is 0.
    EXPECT_EQ(StrToListUtil::StrToVec3("1,,3"), glm::vec3(1, 0, 3));
}

}  // namespace
}  // namespace Vela::Tool
