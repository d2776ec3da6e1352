/*
 * Checks the parsers that turn outside text into whole numbers and reals. Both tests run a table
 * of texts through a parser and compare an optional, so a refused text and a wrong value fail in
 * the same way. The exact wording of some error messages is then checked apart from the tables.
 */
#include "engine/core/NumberText.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace Vela::Engine::Testing {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(NumberTextTest, IntegersArePlainDecimalWithinTheirRange) {
    struct Case {
        // No expected value means the text must be refused. Both limits are inclusive, as 1 is
        // accepted where min is 1.
        std::string text;
        std::int64_t min, max;
        std::optional<std::int64_t> expected;
    };
    // 9223372036854775807 is the largest signed 64-bit value and passes, while one more must be
    // refused and not wrap round to a negative number. Leading zeros stay decimal, so 007 is 7.
    const Case cases[] = {
        {"1", 1, kMax, 1},
        {"16", 1, kMax, 16},
        {"007", 1, kMax, 7},
        {"9223372036854775807", 1, kMax, kMax},
        {"-3", -10, 10, -3},
        {"-0", -10, 10, 0},
        {"0", 1, kMax, std::nullopt},
        {"-1", 1, kMax, std::nullopt},
        {"-1", 0, 9, std::nullopt},
        {"11", -10, 10, std::nullopt},
        {"9223372036854775808", 1, kMax, std::nullopt},
        {"99999999999999999999", 1, kMax, std::nullopt},
        {"", 1, kMax, std::nullopt},
        {"-", -10, 10, std::nullopt},
        {"--1", -10, 10, std::nullopt},
        {"+5", 1, kMax, std::nullopt},
        {"0x10", 1, kMax, std::nullopt},
        {"1e3", 1, kMax, std::nullopt},
        {"1.0", 1, kMax, std::nullopt},
        {" 5", 1, kMax, std::nullopt},
        {"5 ", 1, kMax, std::nullopt},
        {"5\n", 1, kMax, std::nullopt},
        {"5s", 1, kMax, std::nullopt},
        {"1,000", 1, kMax, std::nullopt},
        {"nan", 1, kMax, std::nullopt},
        {"inf", 1, kMax, std::nullopt},
        {"\xD9\xA3", 1, kMax, std::nullopt},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        Result<std::int64_t> got = ParseDecimalInteger(c.text, c.min, c.max);
        EXPECT_EQ(got ? std::optional(*got) : std::nullopt, c.expected)
            << '"' << c.text << "\" " << got.Error();
    }
    EXPECT_EQ(ParseDecimalInteger("0x10", 1, 100).Error(),
              "expected a whole number from 1 to 100, got \"0x10\"");
    // The escape byte comes back as the four visible characters \x1b, so the message itself holds
    // no control byte.
    EXPECT_EQ(ParseDecimalInteger("\x1b[2J", 0, 9).Error(),
              "expected a whole number from 0 to 9, got \"\\x1b[2J\"");
}

TEST(NumberTextTest, RealsAreNonNegativeFinitePlainDecimal) {
    // A value too small for a double is accepted as 0, here a 1 after 400 zeros, but 1 followed by
    // 400 zeros exceeds the largest double, about 1.8e308, and must be refused instead of becoming
    // infinity.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"3", 3.0},
        {"0.25", 0.25},
        {"0", 0.0},
        {"10.0", 10.0},
        {"007.5", 7.5},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1E3", std::nullopt},
        {"0x1p3", std::nullopt},
        {"inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1" + std::string(400, '0'), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        Result<double> got = ParseDecimalReal(text);
        EXPECT_EQ(got ? std::optional(*got) : std::nullopt, expected) << '"' << text << "\" " << got.Error();
    }
    // The second argument is an upper bound, and 70000 lies above 65535.
    EXPECT_FALSE(ParseDecimalReal("70000", 65535));
    EXPECT_EQ(ParseDecimalReal("nan").Error(), "expected a decimal number such as 3 or 0.25, got \"nan\"");
    EXPECT_THAT(ParseDecimalReal("1" + std::string(400, '0')).Error(),
                ::testing::StartsWith("expected a decimal number of at most"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
