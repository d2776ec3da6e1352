// Trimming, substitution, digits, display length, split and join.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "util/StringExtension.h"
#include "util/StringUtil.h"
#include "util/UnicodeText.h"

namespace Vela::Tool {
namespace {

using Engine::LogCapture;
using Strings = std::vector<std::string>;

// Trimming works on whole UTF-8 characters and covers Unicode spaces such as U+3000 and U+0085.
// Broken sequences count as text: E3 80 is the start of U+3000 without its last byte, so it stays
// and only the plain space goes.
TEST(UtilStringUtil, Trimming) {
    struct Case {
        // The expected results of trim, ltrim and rtrim on the same value, in that order.
        std::string value, both, start, end;
    };
    const std::vector<Case> cases = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"", "", "", ""},
        {" \t\r\n\f\v", "", "", ""},
        {"\u3000中文\u2029", "中文", "中文\u2029", "\u3000中文"},
        {"\u0085x\u00A0", "x", "x\u00A0", "\u0085x"},
        // A malformed byte is no white space: trimming stops at it.
        {" \xff ", "\xff", "\xff ", " \xff"},
        {"\xe3\x80 ", "\xe3\x80", "\xe3\x80 ", "\xe3\x80"},
        {"x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80", "x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtil::trim(c.value), c.both) << c.value;
        EXPECT_EQ(StringUtil::ltrim(c.value), c.start) << c.value;
        EXPECT_EQ(StringUtil::rtrim(c.value), c.end) << c.value;
    }
}

// This check is narrower than trimming: the string must be exactly one of five ASCII characters.
// Two spaces, a vertical tab and U+3000 fail here, though trim removes the last two.
TEST(UtilStringUtil, IsWhitespace) {
    for (const char* yes : {" ", "\t", "\r", "\n", "\f"}) EXPECT_TRUE(StringUtil::isWhitespace(yes)) << yes;
    for (const char* no : {"", "a", "  ", "\v", "\u3000"}) EXPECT_FALSE(StringUtil::isWhitespace(no)) << no;
}

// Placeholders are replaced in a single pass, so inserted text is not searched again: "{0}{1}"
// with "{1}" and "x" gives "{1}x", not "xx". What cannot be resolved stays as written, including a
// missing value, an index past the list, a leading zero or a number too large to hold.
TEST(UtilStringUtil, Substitute) {
    struct Case {
        std::string value;
        std::vector<std::optional<std::string>> parms;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"{0}+{1}={0}", {"a", "b"}, "a+b=a"},
        {"", {"a"}, ""},
        {"{0}", {}, "{0}"},
        {"{0}{1}", {"{1}", "x"}, "{1}x"},
        {"{0}-{1}", {std::nullopt, "b"}, "{0}-b"},
        {"{2}", {"a"}, "{2}"},
        {"{01}{0}", {"a"}, "{01}a"},
        {"{{0}}", {"a"}, "{a}"},
        {"{", {"a"}, "{"},
        {"{0", {"a"}, "{0"},
        {"{99999999999999999999999}", {"a"}, "{99999999999999999999999}"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtil::substitute(c.value, c.parms), c.result) << c.value;
    EXPECT_EQ(StringUtil::substitute("{0} {1}", {"x", "y"}), "x y");
}

TEST(UtilStringUtil, Digits) {
    // Only ASCII digits are removed here, so the Arabic-Indic one stays; KeepDigits below accepts
    // decimal digits of other scripts too.
    EXPECT_EQ(StringUtil::trimDig("a1b22c٣"), "abc٣");
    EXPECT_EQ(StringUtil::KeepDigits("a1b22c"), "122");
    EXPECT_EQ(StringUtil::KeepDigits("x٣٤y１"), "٣٤１");  // Arabic-Indic and full-width digits
    EXPECT_EQ(StringUtil::KeepDigits("Ⅻ½²"), "");         // numbers that are not decimal digits
    // The literal is split because a hex escape would otherwise take in the 7 after it. The broken
    // bytes are dropped.
    EXPECT_EQ(StringUtil::KeepDigits("\xff"
                                     "7\xe3"),
              "7");
    EXPECT_EQ(StringUtil::KeepDigits(""), "");
}

TEST(UtilStringUtil, GerStringLen) {
    // ASCII counts 1 and everything else 2, so two Chinese characters and "abc" give 2 * 2 + 3 =
    // 7. Each byte of a broken sequence counts 2 by itself, so E4 B8 gives 4.
    const std::vector<std::pair<std::string, int>> cases = {
        {"中文abc", 7},
        {"", 0},
        {"abc", 3},
        {"é", 2},
        {"😀", 2},
        {"\xff"
         "a",
         3},
        {"\xe4\xb8", 4},
    };
    for (const auto& [text, length] : cases) EXPECT_EQ(StringUtil::GerStringLen(text), length) << text;
}

TEST(UtilStringUtil, TrimExtensionLogsInsteadOfThrowing) {
    LogCapture log;
    EXPECT_EQ(StringUtil::TrimExtension("ui/main.prefab", ".prefab"), "ui/main");
    EXPECT_EQ(StringUtil::TrimExtension("a", ""), "a");
    EXPECT_TRUE(log.Messages().empty());
    // A suffix that does not match gives an empty string and an error, not the unchanged text. A
    // suffix longer than the text is treated the same way.
    EXPECT_EQ(StringUtil::TrimExtension("ui/main.png", ".prefab"), "");
    EXPECT_EQ(StringUtil::TrimExtension("b", "ab"), "");
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), (Strings{"后缀与字串不符", "后缀与字串不符"}));
}

// Empty pieces are dropped, whether at the ends or between two separators. An empty separator
// leaves the text whole, and an empty text gives no pieces at all.
TEST(UtilStringExtension, As3Split) {
    struct Case {
        std::string text, sp;
        Strings parts;
    };
    const std::vector<Case> cases = {
        {"a::b::::c::", "::", {"a", "b", "c"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a,b", "", {"a,b"}},
        {"", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(StringExtension::As3Split(c.text, c.sp), c.parts) << c.text;
}

TEST(UtilStringExtension, As3Join) {
    const Strings list = {"a", "b", "c", "d"};
    struct Case {
        std::string sp;
        int start, end;
        std::string joined;
    };
    // The end is exclusive, so 1 to 3 gives "b,c", but equal bounds still give the one item at the
    // start. An end of -1 means the whole rest, a negative start counts as 0, and an end past the
    // list is cut to its size. A start past the list or after the end gives an empty string.
    const std::vector<Case> cases = {
        {",", 0, -1, "a,b,c,d"}, {",", 1, 3, "b,c"},  {",", 2, 2, "c"}, {",", 3, 1, ""},  {"", 0, -1, "abcd"},
        {", ", -5, 2, "a, b"},   {",", 2, 99, "c,d"}, {",", 4, -1, ""}, {",", 9, 12, ""}, {",", 0, -2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringExtension::As3Join(list, c.sp, c.start, c.end), c.joined) << c.start << ".." << c.end;
    EXPECT_EQ(StringExtension::As3Join(Strings{}, ",", 0, -1), "");
    std::string builder = "text";
    StringExtension::Clear(builder);
    EXPECT_TRUE(builder.empty());
}

}  // namespace
}  // namespace Vela::Tool

// What a number counter strips before it appends its number: every "\d+\w*" match.
TEST(UtilUnicodeText, RemoveNumberWords) {
    // A match starts at a digit and runs on through letters, digits and underscores: in "a1b2 c"
    // it takes "1b2", and in "level_3_up+4" it takes "3_up" and then "4". Chinese characters count
    // as letters, so "120金币" goes whole, while a broken byte ends the match and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"金币 120", "金币 "},
        {"120金币 x", " x"},
        {"x 12kg y", "x  y"},
        {"a1b2 c", "a c"},
        {"no digits", "no digits"},
        {"level_3_up+4", "level_+"},
        {"１２３ full width", " full width"},
        {"", ""},
        {"7\xFF 8", "\xFF "},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(Vela::Tool::RemoveNumberWords(text), expected) << text;
}
