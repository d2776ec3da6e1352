// The demo reads the flow back from a run's log file: times, points, skips and figures.

#include "app/demo/RunLogFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

namespace Vela::App::Demo {
namespace {

TEST(RunLogFileTest, TimeStampsPointsSkipsAndFiguresAreReadBack) {
    Testing::TempFolder folder;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(folder / "run.log") << "2026-12-26T23:59:59.500Z info: SDKManager\n"
                                         "2026-12-27T00:00:01.250Z info: flow point: extracted\n"
                                         "2026-12-27T00:00:01.300Z error: lua error: boom\n"
                                         "stack traceback:\n"
                                         "2026-12-27T00:00:02.000Z info: flow skip: login: no server\n"
                                         "2026-12-27T00:00:02.100Z info: flow figure: round-trip-ms 1.250\n"
                                         "2026-12-27T00:00:02.200Z info: flow figure: messages-sent x\n"
                                         "2026-13-27T00:00:03.000Z info: a bad month\n"
                                         "2026-12-27T00:00:03.000Z info: GameManager OnResourceInited";
    const RunLogFile log = RunLogFile::Read(folder / "run.log");
    // Nine lines were written; the traceback and the line with month 13 join the entry before
    // them, which leaves seven.
    ASSERT_EQ(log.Lines().size(), 7u);
    ASSERT_TRUE(log.PointTime("extracted") && log.PointTime("game-start"));
    // Times count from the first entry: 23:59:59.500 to 00:00:01.250 is 1.75 seconds.
    EXPECT_DOUBLE_EQ(*log.PointTime("extracted"), 1.75);  // across midnight and the day
    // The point "game-start" comes from the message "GameManager OnResourceInited", not from a
    // "flow point:" line.
    EXPECT_DOUBLE_EQ(*log.PointTime("game-start"), 3.5);  // a line cut short (no line end) still counts
    // A skipped point has a reason but no time, and a point that was never mentioned has neither.
    EXPECT_EQ(log.PointTime("login"), std::nullopt);
    EXPECT_EQ(log.SkipReason("login"), "no server");
    EXPECT_EQ(log.SkipReason("connected"), std::nullopt);
    ASSERT_TRUE(log.Figure("round-trip-ms"));
    EXPECT_DOUBLE_EQ(*log.Figure("round-trip-ms"), 1.25);
    // "x" is not a number, so the figure is absent rather than zero.
    EXPECT_EQ(log.Figure("messages-sent"), std::nullopt);
    EXPECT_EQ(log.Lines()[2].text, "lua error: boom\nstack traceback:");
    EXPECT_EQ(log.Lines()[5].text, "flow figure: messages-sent x\n2026-13-27T00:00:03.000Z info: a bad month")
        << "a line without a valid time stamp continues the one before";
    // Five is an upper limit; the log holds a single error, and its traceback comes along with it.
    ASSERT_EQ(log.LastProblems(5).size(), 1u);
    EXPECT_EQ(log.LastProblems(5)[0], "error: lua error: boom\nstack traceback:");
    EXPECT_TRUE(RunLogFile::Read(folder / "missing.log").Lines().empty());
    EXPECT_TRUE(RunLogFile::Read(folder.Path()).Lines().empty()) << "a folder reads as no lines";
}

TEST(RunLogFileTest, OnlyWellFormedTimeStampsAreTaken) {
    // The result is in seconds since the start of 1970, with the milliseconds as the fraction.
    EXPECT_DOUBLE_EQ(*ParseUtcTimeStamp("1970-01-01T00:00:01.001Z"), 1.001);
    // Each string breaks one rule: the empty text, no "Z", a space for "T", a letter among the
    // digits, four fraction digits, a sign, then month 0, day 32, hour 24 and minute 60, each just
    // outside its range.
    for (const char* bad : {"", "1970-01-01T00:00:01.001", "1970-01-01 00:00:01.001Z", "1970-0a-01T00:00:01.001Z",
                            "1970-01-01T00:00:01.0011Z", "+970-01-01T00:00:01.001Z", "1970-00-01T00:00:01.001Z",
                            "1970-01-32T00:00:01.001Z", "1970-01-01T24:00:01.001Z", "1970-01-01T00:60:01.001Z"})
        EXPECT_EQ(ParseUtcTimeStamp(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace Vela::App::Demo
