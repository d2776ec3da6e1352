// The console view of the resource check: figures, bar, escaping, and when lines are printed.

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/UpdateConsole.h"
#include "app/UpdateView.h"

namespace Vela::App {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(UpdateViewTest, FiguresBarsAndRecordsReadAndPrintSafely) {
    // Figures are bytes over 1048576 with two decimals. 5000 bytes is about 0.005 MB and reads
    // 0.00. The largest int64 is one byte short of 2^63, so it rounds up to exactly 2^43
    // megabytes.
    const std::pair<std::int64_t, std::string> megabytes[] = {
        {0, "0.00"}, {1048576, "1.00"}, {1572864, "1.50"}, {5000, "0.00"}, {-1048576, "-1.00"},
        {std::numeric_limits<std::int64_t>::max(), "8796093022208.00"},
    };
    for (const auto& [bytes, text] : megabytes) EXPECT_EQ(FormatMegabytes(bytes), text) << bytes;

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Cells are rounded down: 0.99 of four cells is 3.96 and fills three, so a full bar means the
    // work is done. Finite values outside 0 to 1 are clamped, while infinity is drawn empty like
    // NaN and not full like 7.0.
    const std::pair<std::optional<double>, std::string> bars[] = {
        {0.0, "[----]"}, {0.5, "[##--]"}, {0.99, "[###-]"}, {1.0, "[####]"}, {7.0, "[####]"}, {-1.0, "[----]"},
        {nan, "[----]"}, {inf, "[----]"},  {std::nullopt, "[----]"},
    };
    for (const auto& [fraction, text] : bars) EXPECT_EQ(FormatBar(fraction, 4), text) << fraction.value_or(-99);
    EXPECT_EQ(FormatBar(0.5, 0), "[-]") << "at least one cell";

    EXPECT_EQ(ProgressFraction(5, 10), 0.5);
    // More bytes than the total are held at 1.0, so a percentage made from the fraction stays
    // within 100.
    EXPECT_EQ(ProgressFraction(15, 10), 1.0);
    EXPECT_EQ(ProgressFraction(5, 0), std::nullopt) << "no total: no fraction, and no division by zero";
    EXPECT_EQ(ProgressFraction(5, -3), std::nullopt);

    // One decimal, rounded. A speed that is missing, negative or not a number gives an empty text
    // instead of a made-up figure.
    EXPECT_EQ(FormatSpeed(123.456), "123.5 kB/s");
    EXPECT_EQ(FormatSpeed(nan), "");
    EXPECT_EQ(FormatSpeed(-1.0), "");
    EXPECT_EQ(FormatSpeed(std::nullopt), "");

    struct Record {
        std::string text;
        std::optional<double> speed;
        std::optional<std::int64_t> bytes;
    };
    // The first field is the speed, with or without its unit, and the second the bytes of the
    // current file. A number must be whole and finite to count: "12x" is not read as 12, and 23
    // digits overflow an int64 and give nothing instead of the largest value.
    const Record records[] = {
        {"12.50 kb/s|4096|30|122880", 12.5, 4096},
        {"0 kb/s|0|0|300", 0.0, 0},
        {"0|0", 0.0, 0},
        {"", std::nullopt, std::nullopt},
        {"fast kb/s|lots|x|y", std::nullopt, std::nullopt},
        {"nan kb/s|12x|", std::nullopt, std::nullopt},
        {"inf kb/s|99999999999999999999999", std::nullopt, std::nullopt},
    };
    for (const Record& r : records) {
        const ProgressRecord parsed = ParseProgressRecord(r.text);
        EXPECT_EQ(parsed.speedKbPerSecond, r.speed) << r.text;
        EXPECT_EQ(parsed.currentFileBytes, r.bytes) << r.text;
    }
}

TEST(UpdateViewTest, LinesShowTheTipOrTheDownloadWithServerTextEscaped) {
    // With the lock set, the tip takes the place of the download figures. The newline ending the
    // version is dropped, not escaped, and 0.5 fills 12 of the 24 cells.
    UpdateSnapshot extracting{.tipLock = true, .tip = "解压中 50%", .unzipProgress = 0.5f, .version = "1.0.0.1\n"};
    EXPECT_EQ(FormatStatusLine(extracting), "[1.0.0.1] 解压中 50% [############------------]");
    EXPECT_EQ(FormatPlainLine(extracting), "[1.0.0.1] 解压中 50%");

    // Without the lock, a download in progress wins over the leftover tip. The status line adds
    // the file in flight: 1048576 + 524288 = 1572864 bytes, 1.50 of 3.00 MB and half the bar. The
    // plain line counts finished bytes alone, 1 of 3 MB, hence 33%.
    UpdateSnapshot downloading{.tipLock = false,
                               .tip = "stale",
                               .progressRecord = "256.00 kb/s|524288|50|0",
                               .finishedBytes = 1048576,
                               .neededBytes = 3145728,
                               .version = "1.0.0.1"};
    EXPECT_EQ(FormatStatusLine(downloading),
              "[1.0.0.1] downloading [############------------] 1.50/3.00 MB  256.0 kB/s");
    EXPECT_EQ(FormatPlainLine(downloading), "[1.0.0.1] downloading: 1.00/3.00 MB (33%)")
        << "the plain line leaves out the file in flight";

    UpdateSnapshot noTotal = downloading;
    noTotal.neededBytes = 0;
    EXPECT_THAT(FormatStatusLine(noTotal), HasSubstr("[------------------------] 1.50/0.00 MB"));
    EXPECT_THAT(FormatPlainLine(noTotal), Not(HasSubstr("%")));

    // The version comes from the server: escapes, controls and broken UTF-8 are shown, not obeyed.
    UpdateSnapshot hostile{.tipLock = true, .tip = "a\x1b[2Jb\rc", .version = "\x1b]0;title\x07 9\xff\xfe"};
    for (const std::string& line : {FormatStatusLine(hostile), FormatPlainLine(hostile)}) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
        // The doubled backslashes stand for visible text: the escape byte must come out as the
        // four characters \x1b and the carriage return as \r.
        EXPECT_THAT(line, HasSubstr("a\\x1b[2Jb\\rc"));
        EXPECT_THAT(line, HasSubstr("\\xff\\xfe"));
    }
    EXPECT_LT(FormatPlainLine({.tipLock = true, .tip = std::string(5000, 'x'), .version = std::string(5000, 'v')}).size(),
              300u)
        << "huge texts are cut";

    // A redrawn line must not wrap: cut to the terminal's cells, two per Chinese character.
    const std::pair<int, std::string> fits[] = {{80, "[1] 解压中 50%"}, {14, "[1] 解压中 50%"}, {13, "[1] 解压中 50"},
                                                {8, "[1] 解压"},         {7, "[1] 解"},          {5, "[1] "},
                                                {0, ""}};
    // The whole text takes 14 cells: 4 for the bracketed version and its space, 6 for three
    // Chinese characters, 4 for the rest. At 7 columns the second character would end at cell 8,
    // so it is left out whole and one cell stays unused.
    for (const auto& [columns, text] : fits) EXPECT_EQ(FitToColumns("[1] 解压中 50%", columns), text) << columns;

    EXPECT_FALSE(HasStatus({}));
    EXPECT_TRUE(HasStatus({.tip = "连接失败"})) << "a tip set without the lock still shows";
}

// The flush and rewind are needed because the stream was just written to: C allows no read
// straight after a write on the same stream, and reading has to begin at the start.
std::string ReadAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

// Owns a temporary file, which the system deletes on closing. It must outlive the console writing
// to it, so the tests declare it outside the console's block, and it must not be copied, or the
// file would be closed twice.
struct ConsoleFile {
    ConsoleFile() : file(std::tmpfile()) {}
    ~ConsoleFile() { std::fclose(file); }
    std::FILE* file;
};

TEST(UpdateConsoleTest, PlainOutputPrintsALinePerChangeOfStatusNotPerFrame) {
    ConsoleFile out;
    {
        UpdateConsole console({.out = out.file});
        UpdateSnapshot state{.tipLock = true, .tip = "正在比较服务器版本号...", .version = "1"};
        console.Show({}, 0);  // nothing set yet
        for (int frame = 0; frame < 5; ++frame) console.Show(state, frame);
        state = {.tipLock = false, .progressRecord = "0|0", .neededBytes = 2097152, .version = "1"};
        // Speed and bytes change on every frame, yet one line is expected: at most 4000 of 2097152
        // bytes arrive, far less than a tenth, and frames 1 to 4 fall within five seconds of the
        // first line.
        for (int frame = 0; frame < 5; ++frame) {
            state.progressRecord = std::to_string(frame) + " kb/s|" + std::to_string(frame * 1000) + "|1|1";
            console.Show(state, frame);
        }
        state.finishedBytes = 1048576;
        console.Show(state, 10);
    }
    EXPECT_EQ(ReadAll(out.file),
              "[1] 正在比较服务器版本号...\n"
              "[1] downloading: 0.00/2.00 MB (0%)\n"
              "[1] downloading: 1.00/2.00 MB (50%)\n");
}

// One large file and no finished one for a long while: a log still shows the download moving, at
// every further tenth and after five quiet seconds.
TEST(UpdateConsoleTest, PlainOutputShowsALongDownloadMovingEveryTenthAndEveryFewSeconds) {
    ConsoleFile out;
    {
        UpdateConsole console({.out = out.file});
        UpdateSnapshot state{.tipLock = false, .progressRecord = "0|0", .neededBytes = 10 * 1048576, .version = "1"};
        // 60 frames a second; 1 MB arrives in the first 3 s, 3 MB more in the next 10, then nothing for 6 s.
        for (int frame = 0; frame <= 60 * 19; ++frame) {
            // The finished bytes are never set, so the figures can move only through the file in
            // flight.
            const double now = frame / 60.0;
            const double megabytes = now < 3 ? now / 3 : now < 13 ? 1 + (now - 3) * 0.3 : 4;
            state.progressRecord = "100 kb/s|" + std::to_string(static_cast<long>(megabytes * 1048576)) + "|0|0";
            console.Show(state, now);
        }
    }
    // The lines fall at about 0, 3, 6.3, 9.7, 13 and 18 seconds. The gaps before 13 are shorter
    // than five seconds, so those lines come from the tenths; the repeated last line comes from
    // the quiet time alone.
    EXPECT_EQ(ReadAll(out.file),
              "[1] downloading: 0.00/10.00 MB (0%)\n"
              "[1] downloading: 1.00/10.00 MB (10%)\n"
              "[1] downloading: 2.00/10.00 MB (20%)\n"
              "[1] downloading: 3.00/10.00 MB (30%)\n"
              "[1] downloading: 4.00/10.00 MB (40%)\n"
              "[1] downloading: 4.00/10.00 MB (40%)\n");
}

TEST(UpdateConsoleTest, ATerminalLineIsRedrawnInPlaceAFewTimesASecond) {
    ConsoleFile out;
    {
        UpdateConsole console({.out = out.file, .outIsTerminal = true});
        UpdateSnapshot state{.tipLock = false, .neededBytes = 1048576};
        // 60 frames a second for two seconds, a new figure every frame.
        for (int frame = 0; frame < 120; ++frame) {
            state.progressRecord = "1 kb/s|" + std::to_string(frame * 8000) + "|0|0";
            console.Show(state, frame / 60.0);
        }
    }
    const std::string text = ReadAll(out.file);
    size_t redraws = 0;
    // Each redraw returns to the start of the line and erases to its end, so counting that
    // sequence counts redraws. Two seconds at five a second make about ten, out of 120 calls.
    for (size_t at = 0; (at = text.find("\r\x1b[K", at)) != std::string::npos; ++at) ++redraws;
    EXPECT_GE(redraws, 8u);
    EXPECT_LE(redraws, 11u) << "throttled to about five a second";
    EXPECT_EQ(text.back(), '\n') << "the line is left when the console ends";
    // The single newline is written when the console is destroyed, which is why the block closes
    // before the file is read. One more would mean that a redraw had scrolled the terminal.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace Vela::App
