// `vela run --stop-at`: what the option takes, and which log lines report a point.

#include "app/StopPoint.h"

#include <gmock/gmock.h>

#include "engine/core/Log.h"

namespace Vela::App {
namespace {

using ::testing::HasSubstr;

TEST(StopPointTest, NamesAndCountsAreReadOrRefusedClearly) {
    struct Case {
        std::string text;
        bool ok;
        std::string name;
        long count;
        std::string error = "";
    };
    // A name alone means a count of 1, and counts run from 1 to 1000: 0 and 1001 are refused on
    // either side. A sign, a number too large for a long, capitals, blanks and a name of 41
    // characters are refused as well.
    const Case cases[] = {
        {"first-window", true, "first-window", 1},
        {"game-start:2", true, "game-start", 2},
        {"login:1000", true, "login", 1000},
        {"login:0", false, "", 0, "login:0"},
        {"login:1001", false, "", 0, "login:1001"},
        {"login:", false, "", 0, "login:"},
        {"login:+2", false, "", 0, "+2"},
        {"login:99999999999999999999", false, "", 0, "99999999999999999999"},
        {"", false, "", 0, "NAME or NAME:N"},
        {"First-Window", false, "", 0, "First-Window"},
        {"first window", false, "", 0, "first window"},
        {std::string(41, 'a'), false, "", 0, "NAME or NAME:N"},
        {"bad\x1b[2J", false, "", 0, "\\x1b"},
    };
    for (const Case& c : cases) {
        auto point = StopPoint::Parse(c.text);
        // Stops the test on a mismatch, since the branches below read the value or the error that
        // `ok` promises.
        ASSERT_EQ(point.Ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(point->name, c.name) << c.text;
            EXPECT_EQ(point->count, c.count) << c.text;
            // Text() gives back what was typed, so "first-window" does not turn into
            // "first-window:1".
            EXPECT_EQ(point->Text(), c.text) << c.text;
        } else {
            EXPECT_THAT(point.Error(), HasSubstr(c.error)) << c.text;
            // A raw escape character in the message could drive the terminal it is printed on.
            EXPECT_EQ(point.Error().find('\x1b'), std::string::npos) << "echoed escaped";
        }
    }
}

TEST(StopPointTest, TheWatchCountsTheReportsOfItsPointOnly) {
    // The resource message counts as "game-start". The "flow point:" prefix has to open the
    // message and the name has to be in lower case; a skip reports no point.
    EXPECT_EQ(FlowPointOf("GameManager OnResourceInited"), "game-start");
    EXPECT_EQ(FlowPointOf("flow point: first-window"), "first-window");
    EXPECT_EQ(FlowPointOf("flow point: First"), std::nullopt);
    EXPECT_EQ(FlowPointOf("flow skip: login: no server"), std::nullopt);
    EXPECT_EQ(FlowPointOf("said: flow point: login"), std::nullopt);

    // The watch is handed no lines: it picks its point up from the log, so it has to exist before
    // the messages are written.
    StopPointWatch watch(*StopPoint::Parse("game-start:2"));
    Engine::Log::Info("GameManager OnResourceInited");
    Engine::Log::Info("flow point: login");
    // One "game-start" and one "login" so far; had other points counted, two would have been
    // reached here.
    EXPECT_FALSE(watch.Reached());
    Engine::Log::Info("GameManager OnResourceInited");
    EXPECT_TRUE(watch.Reached());
}

}  // namespace
}  // namespace Vela::App
