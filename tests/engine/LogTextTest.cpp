/*
 * Checks how text is made fit for a log line: control characters and invalid UTF-8 bytes become
 * visible escapes, valid text passes unchanged, and long text is cut with a marker. A table covers
 * typical inputs, a sweep covers short byte sequences, and the length cases cover the limit.
 */
#include "engine/core/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace Vela::Engine::Testing {
namespace {

using namespace std::string_literals;

TEST(LogTextTest, ControlCharactersAndInvalidBytesAreEscapedAndValidTextIsKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"资源加载失败 ui/主界面", "资源加载失败 ui/主界面"},
        {"emoji \xF0\x9F\x98\x80 and nbsp \xC2\xA0", "emoji \xF0\x9F\x98\x80 and nbsp \xC2\xA0"},
        {"a\nvela run: stopped after 5 frames", "a\\nvela run: stopped after 5 frames"},
        {"\r\t", "\\r\\t"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"nul\0end"s, "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"C:\\Users\\x", "C:\\Users\\x"},
        {"c1 \xC2\x85 \xC2\x9B", "c1 \\u0085 \\u009b"},
        {"raw csi \x9b", "raw csi \\x9b"},
        {"cut \xE4\xB8", "cut \\xe4\\xb8"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xF4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"lone continuation \x80", "lone continuation \\x80"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeForLog(text), escaped) << escaped;
    EXPECT_EQ(QuotedForLog("a\nb"), "\"a\\nb\"");
    // Works because a backslash is left alone; escaping it would double it on each pass.
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(EscapeForLog(escaped), escaped) << "escaping twice changes nothing";

    // No single byte and no two-byte sequence passes through as a control of any terminal.
    for (int first = 0; first < 256; ++first) {
        // -1 stands for no second byte, so the first byte is also tried alone.
        for (int second : {-1, 0x80, 0x85, 0x9B, 0x9F, 0xA0, 0xBF}) {
            std::string text(1, static_cast<char>(first));
            if (second >= 0) text += static_cast<char>(second);
            const std::string out = EscapeForLog(text);
            // Unsigned, because as a signed char bytes from 0x80 up would be negative and count as
            // below 0x20.
            for (unsigned char c : out) ASSERT_FALSE(c < 0x20 || c == 0x7F) << first << " " << second;
            // C2 followed by 80 to 9F encodes U+0080 to U+009F; C2 A0 is a no-break space and
            // stays as it is.
            EXPECT_EQ(out.starts_with("\\u00"), first == 0xC2 && second >= 0x80 && second <= 0x9F) << out;
        }
    }
}

TEST(LogTextTest, LongTextIsCutAtACharacterBoundaryWithAVisibleMarker) {
    EXPECT_EQ(EscapeForLog(std::string(300, 'a')), std::string(200, 'a') + "…");
    EXPECT_EQ(EscapeForLog(std::string(200, 'a')), std::string(200, 'a')) << "exactly the bound is not cut";

    std::string chinese;
    for (int i = 0; i < 100; ++i) chinese += "资";  // 3 bytes each
    // 66 characters take 198 bytes and a 67th would need 201, so the cut falls below the limit of
    // 200.
    EXPECT_EQ(EscapeForLog(chinese, 200), chinese.substr(0, 198) + "…");

    // The limit counts escaped output: two escapes take 4 bytes, a third would make 6. The marker
    // comes on top of the limit.
    EXPECT_EQ(EscapeForLog("\n\n\n\n", 5), "\\n\\n…") << "an escape is never split";
    EXPECT_EQ(EscapeForLog("abc", 0), "…");
    EXPECT_EQ(EscapeForLog(""), "");
}

}  // namespace
}  // namespace Vela::Engine::Testing
