/*
 * Checks that two version texts count as the same when their digits, read in order, match,
 * whatever else stands between them and whichever text comes first.
 */
#include "update/VersionText.h"

#include <gtest/gtest.h>

namespace Vela::Scence::Launch {
namespace {

TEST(VersionTextTest, VersionsAreEqualWhenTheirDigitsAre) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    // The digits are compared as text, not as a number: 0 differs from an empty version, and 10
    // from 01.
    const Case cases[] = {
        {"1.0.2", "v1.0.2\n", true},
        {"1.0.2", "1.0.2\r\n", true},
        {"1.0.2", "1.0.20", false},
        {"1.2.0", "12.0", true},  // only the digits count, not where the dots are
        {"1.0.3.27", "1.0.3.28", false},
        {"\xEF\xBB\xBF"
         "2.0",
         "2.0", true},
        {"", "no digits", true},
        {"0", "", false},
        {"10", "01", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameVersion(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(IsSameVersion(c.b, c.a), c.same) << "symmetric: \"" << c.b << "\" vs \"" << c.a << '"';
    }
}

}  // namespace
}  // namespace Vela::Scence::Launch
