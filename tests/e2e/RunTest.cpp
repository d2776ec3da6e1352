// Runs the `vela` program the way a developer does and reads its log.

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunVela.h"
#include "TempFolder.h"

namespace Vela::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts from a freshly packed sample, builds a command line on BaseArguments and hands
// it to RunVela, then checks the exit code and the log text. The package, the sandbox and any
// settings files a test writes live in the one temporary folder, so runs within a test share a
// sandbox while separate tests do not. Tests whose subject is the URL, the package or the retry
// count spell out the whole command, because BaseArguments already fixes those.
class RunTest : public ::testing::Test {
protected:
    // The sample game, packed the way a developer packs it.
    void SetUp() override {
        // A failed assertion in SetUp makes gtest skip the test body, so a broken pack shows up as
        // one failure here and not as a misleading one later.
        RunResult pack = RunVela("pack " + Quote(std::filesystem::path(VELA_SOURCE_DIR) / "sample") + " " +
                                 Quote(folder / "packed") + " --version 1.0.0.1");
        ASSERT_EQ(pack.exitCode, 0) << pack.output;
    }
    // Already quoted for the shell; callers put it in a command as it is.
    std::string Package() const { return Quote(folder / "packed/package"); }

    // No server answers at the URL: the check's network errors are retried, so they never end a
    // run that is about something else.
    std::string BaseArguments(const std::string& url = "http://127.0.0.1:1/DEMOCHANNEL0001/") const {
        // The result ends without a space, so whatever is appended must begin with one. The URL
        // goes in unquoted, and the escape test relies on that: it passes shell syntax in it for
        // the shell to expand.
        return "run --package " + Package() + " --sandbox " + Quote(folder / "sandbox") + " --url " + url +
               kRetryAlways;
    }
    // 1000 is the largest count that --retry accepts; the bad-input test shows 1001 refused.
    static constexpr const char* kRetryAlways = " --retry 1000";
    TempFolder folder;
};

// Checks two things about one run: the boot messages come in the expected order, and the log file
// mirrors the console line by line.
TEST_F(RunTest, BootsTheSamplePackageToTheUpdateSceneInOrder) {
    RunResult run =
        RunVela(BaseArguments() + " --frames 5 --trace --log-file " + Quote(folder / "run.output"), "", true);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* expected[] = {"scene \"Boot\" loaded",
                              "registered manager LuaManager",
                              "registered manager SoundManager",
                              "registered manager ResourceManager",
                              "registered manager ThreadManager",
                              "registered manager GameManager",
                              "registered manager SDKManager",
                              "scene \"ResUpdate\" loaded",
                              "vela run: stopped after 5 frames"};
    // Each search starts where the previous text was found, so a message that comes too early is
    // not found and counts as missing. With "Boot" found at position 40, for example, LuaManager
    // is looked for from 40 on.
    size_t at = 0;
    for (const char* text : expected) {
        size_t found = run.output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << run.output;
        at = found;
    }
    std::string line;
    // Every line names its level; the file holds the same lines, each after a UTC time stamp.
    std::vector<std::string> consoleLines, fileLines;
    for (std::istringstream in(run.output); std::getline(in, line);) consoleLines.push_back(line);
    for (std::ifstream in(folder / "run.output"); std::getline(in, line);) fileLines.push_back(line);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(fileLines.size(), consoleLines.size()) << "the log file holds the same lines";
    // The trailing space belongs to the stamp, so that cutting off the match leaves exactly the
    // console line.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    for (std::size_t i = 0; i < consoleLines.size(); ++i) {
        EXPECT_TRUE(consoleLines[i].starts_with("info: ") || consoleLines[i].starts_with("warning: ") ||
                    consoleLines[i].starts_with("error: "))
            << consoleLines[i];
        std::smatch found;
        // match_continuous accepts a match at the very start of the line only; a stamp further in
        // does not count.
        ASSERT_TRUE(std::regex_search(fileLines[i], found, stamp, std::regex_constants::match_continuous))
            << fileLines[i];
        // The stamp is 25 characters long: 10 for the date, the T, 12 for the time with
        // milliseconds, the Z and the space. The rest of the line must equal the console's.
        EXPECT_EQ(fileLines[i].substr(found.length()), consoleLines[i]);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sandbox"));
}

// Each case must fail before the boot begins, with a message that names the option, file or
// setting at fault.
TEST_F(RunTest, BadInputGivesOneClearErrorAndANonZeroExit) {
    std::ofstream(folder / "settings.json") << R"({"FtpPassword": "short"})";
    std::ofstream(folder / "a-file") << "not a folder";
    std::filesystem::create_directories(folder / "a-folder");
    // The string "yes" stands where true or false is expected. The file parses as JSON, so the
    // error must come from checking the value's type.
    std::ofstream(folder / "answers.json") << R"({"login": {"succeeds": "yes"}})";
    // This settings file and the next are well formed and only point to a bad second file, so the
    // message has to name both the setting and that file. The path is written into the JSON
    // unescaped and so must not contain quotes or backslashes.
    std::ofstream(folder / "sdk-folder.json") << R"({"SimulatedSdkFile": ")" << (folder / "a-folder").string() << "\"}";
    std::ofstream(folder / "sdk-bad.json") << R"({"SimulatedSdkFile": ")" << (folder / "answers.json").string() << "\"}";
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const std::string file = Quote(folder / "a-file");
    const std::string directory = Quote(folder / "a-folder");
    // Exit code 1 is for a file, folder or setting that cannot be used, 2 for a command line that
    // is wrong in itself. The --retry cases name folders x and y that nobody created and still
    // expect 2, so the options are judged before the folders. Their values, 1001 and -1, lie just
    // outside the two ends of the range.
    const Case cases[] = {
        {BaseArguments() + " --settings " + Quote(folder / "settings.json"), 1, "FtpPassword"},
        {BaseArguments() + " --settings " + Quote(folder / "missing.json"), 1, "missing.json"},
        {BaseArguments() + " --settings " + directory, 1, "a-folder: it is a folder, not a file"},
        {BaseArguments() + " --settings " + Quote(folder / "sdk-folder.json"), 1,
         "SimulatedSdkFile: simulated SDK answers " + (folder / "a-folder").string() + ": cannot read"},
        {BaseArguments() + " --settings " + Quote(folder / "sdk-bad.json"), 1,
         "SimulatedSdkFile: simulated SDK answers " + (folder / "answers.json").string() +
             ": login.succeeds: expected true or false"},
        {"run --package " + Quote(folder / "nowhere") + " --sandbox " + Quote(folder / "s") +
             " --url http://127.0.0.1:1/DEMOCHANNEL0001/",
         1, "does not exist"},
        {"run --package " + file + " --sandbox " + Quote(folder / "s") +
             " --url http://127.0.0.1:1/DEMOCHANNEL0001/",
         1, "vela run: package " + (folder / "a-file").string() + " is a file, not a folder"},
        {"run --package " + Package() + " --sandbox " + Quote(folder / "a-file" / "sandbox") +
             " --url http://127.0.0.1:1/DEMOCHANNEL0001/",
         1,
         "vela run: sandbox: cannot create the folder " + (folder / "a-file" / "sandbox").string() + ": " +
             (folder / "a-file").string() + " is a file, not a folder"},
        {BaseArguments() + " --log-file " + directory, 1,
         "vela run: cannot open the log file " + (folder / "a-folder").string() +
             ": it is a folder, not a file"},
        {BaseArguments() + " --frames 2 --seconds 1", 2, "excludes"},
        {BaseArguments() + " --yes --no", 2, "excludes"},
        {"run --package x --sandbox y --retry 1001", 2,
         "--retry: expected a whole number from 0 to 1000, got \"1001\""},
        {"run --package x --sandbox y --retry -1", 2,
         "--retry: expected a whole number from 0 to 1000, got \"-1\""},
        {"run --sandbox x --url y", 2, "--package is required"},
    };
    for (const Case& c : cases) {
        // With boot tracing on, anything that started would show in the log; a frame limit ends
        // a run that should not have started.
        const bool limited = c.arguments.find("--frames") != std::string::npos;
        // One case brings its own --frames, as its conflict with --seconds is the point; the
        // others get a limit here.
        RunResult run = RunVela(c.arguments + " --trace" + (limited ? "" : " --frames 3"));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
        // This depends on the --trace added above: the boot test finds these lines in a traced
        // run, so their absence shows that no manager was registered.
        EXPECT_THAT(run.output, Not(HasSubstr("registered manager"))) << "nothing started: " << run.output;
    }
}

// The URL can come from the settings file, the environment or the command line. Each source is
// tried alone, then against a lower one, and finally with none set.
TEST_F(RunTest, TheUpdateServerUrlMayComeFromAnyDocumentedSource) {
    const std::string good = "http://127.0.0.1:1/DEMOCHANNEL0001/";
    // The ftp scheme is refused, which makes this URL a marker. A run that succeeds although a bad
    // URL is set in one source must have taken its URL from a higher one.
    const std::string bad = "ftp://127.0.0.1/DEMOCHANNEL0001/";
    std::ofstream(folder / "with-url.json") << R"({"WebUrl": ")" << good << R"("})";
    std::ofstream(folder / "bad-url.json") << R"({"WebUrl": ")" << bad << R"("})";
    std::ofstream(folder / "no-url.json") << R"({"CrashReportAppId": "0a1b2c3d4e"})";
    const std::string withUrl = " --settings " + Quote(folder / "with-url.json");
    const std::string badUrl = " --settings " + Quote(folder / "bad-url.json");
    const std::string noUrl = " --settings " + Quote(folder / "no-url.json");
    // The full text is compared, so the message must go on naming all three places where the URL
    // can be given.
    const std::string none =
        "vela run: no update-server URL: give --url, set \"WebUrl\" in the settings file (--settings) or set "
        "the environment variable VELA_WEB_URL";
    struct Case {
        std::string environment;  // VELA_WEB_URL, or nothing
        std::string arguments;    // after the package and sandbox
        int exitCode;
        std::string message;
    };
    // With a bad environment and a good file the run fails, so the environment beats the file;
    // with good and bad swapped it succeeds. A bad environment with a good --url also succeeds, so
    // the command line beats the environment.
    const Case cases[] = {
        {"", withUrl, 0, "vela run: stopped after 2 frames"},
        {good, "", 0, "vela run: stopped after 2 frames"},
        {good, noUrl, 0, "vela run: stopped after 2 frames"},
        {"", " --url " + good + noUrl, 0, "vela run: stopped after 2 frames"},
        // Lowest first: the file, the environment, the command line.
        {bad, withUrl, 1, "environment variable VELA_WEB_URL: WebUrl"},
        {good, badUrl, 0, "vela run: stopped after 2 frames"},
        {bad, " --url " + good, 0, "vela run: stopped after 2 frames"},
        {"", "", 1, none},
        {"", noUrl, 1, none},
    };
    for (const Case& c : cases) {
        // The variable is removed first, so a value from the developer's shell cannot leak into a
        // case that expects none. When a case has a value, env sets it again after the removal.
        const std::string environment =
            "env -u VELA_WEB_URL " + (c.environment.empty() ? "" : "VELA_WEB_URL=" + c.environment + " ");
        // BaseArguments is not used here because it always adds --url, the highest source, which
        // would hide the other two.
        RunResult run = RunVela("run --package " + Package() + " --sandbox " + Quote(folder / "sandbox") +
                                    c.arguments + kRetryAlways + " --frames 2",
                                environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << environment << c.arguments << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << environment << c.arguments;
    }
}

// Numbers must be written in plain decimal digits. Hex, exponents, signs, spaces and trailing
// letters are refused with exit code 2, before anything starts.
TEST_F(RunTest, LimitsAreRefusedUnlessPlainDecimal) {
    // The upper limit is the largest signed 64-bit number. The case with twenty nines is above it,
    // so the overflow has to be noticed and not wrapped or cut off.
    const std::string frames = "--frames: expected a whole number from 1 to 9223372036854775807, got ";
    // The single quotes around " 5" keep the leading space through the shell. 1e400 is refused for
    // its form, because of the exponent. A 1 followed by 400 zeros has the right form but is far
    // beyond what a double can hold, so it gets a message of its own.
    const std::pair<std::string, std::string> cases[] = {
        {"--frames 0x10", frames + "\"0x10\""},
        {"--frames 1e3", frames + "\"1e3\""},
        {"--frames +5", frames + "\"+5\""},
        {"--frames 0", frames + "\"0\""},
        {"--frames -1", frames + "\"-1\""},
        {"--frames ' 5'", frames + "\" 5\""},
        {"--frames 5x", frames + "\"5x\""},
        {"--frames 99999999999999999999", frames + "\"99999999999999999999\""},
        {"--seconds nan", "--seconds: expected a decimal number such as 3 or 0.25, got \"nan\""},
        {"--seconds inf", "--seconds: expected a decimal number such as 3 or 0.25, got \"inf\""},
        {"--seconds 1e400", "--seconds: expected a decimal number such as 3 or 0.25, got \"1e400\""},
        {"--seconds 1" + std::string(400, '0'), "--seconds: expected a decimal number of at most"},
        {"--seconds 0", "--seconds: expected a number of seconds above 0, got \"0\""},
        {"--seconds -1", "--seconds: expected a decimal number such as 3 or 0.25, got \"-1\""},
        {"--seconds 0x1p3", "--seconds: expected a decimal number such as 3 or 0.25, got \"0x1p3\""},
    };
    for (const auto& [limit, message] : cases) {
        RunResult run = RunVela(BaseArguments() + " --trace " + limit);
        EXPECT_EQ(run.exitCode, 2) << limit << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(message)) << limit;
        EXPECT_THAT(run.output, Not(HasSubstr("registered manager"))) << limit;
    }
    // The counterpart to the refusals: a plain fraction is accepted and ends the run normally.
    RunResult run = RunVela(BaseArguments() + " --seconds 0.05");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("vela run: stopped after"));
}

// Text typed by the user comes back in error messages. A control sequence in it must be shown in
// readable form and must not act on the terminal.
TEST_F(RunTest, TypedTextIsEscapedInErrors) {
    // The shell runs printf and puts its output into the argument, so the program receives a real
    // ESC byte and not the characters \033. The double quotes keep the result in one argument.
    const std::string escape = "\"$(printf '\\033[2J')\"";  // ESC [ 2 J, the terminal's "clear screen"
    // The four places are the URL, a settings path, an option's value and a stray argument, each
    // of which has its own error. In the second, two quoted pieces stand side by side and the
    // shell joins them into one path.
    const std::string cases[] = {
        BaseArguments("http://host" + escape + "/DEMOCHANNEL0001/"),
        BaseArguments() + " --settings " + Quote(folder / "x") + escape,
        BaseArguments() + " --frames " + escape,
        BaseArguments() + " " + escape,
    };
    for (const std::string& arguments : cases) {
        RunResult run = RunVela(arguments);
        EXPECT_NE(run.exitCode, 0) << arguments;
        // The expected text is the visible form, a backslash followed by x1b[2J. The next check
        // makes sure that the raw byte is not printed beside it.
        EXPECT_THAT(run.output, HasSubstr("\\x1b[2J")) << run.output;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos)
            << "a raw escape reached the terminal: " << run.output;
    }
}

// Covers the codes 0 for success, 2 for a wrong command line and 5 for a run that hits its limit
// while the update window waits.
TEST_F(RunTest, TheCommandLineNamesWhatIsWrongAndEachCaseHasItsExitCode) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // In the size case the height 9000 is above the limit of 8192. The last case writes out its
    // own command because BaseArguments would bring --retry 1000: with a single retry that waits
    // for a delay of 100, the 120 frames are over first.
    const Case cases[] = {
        {"--version", 0, "vela 1.0.0"},
        {"frobnicate", 2, "vela: unknown command \"frobnicate\""},
        {"run --bogus", 2, "vela run: unknown option \"--bogus\""},
        {"pack --jsn", 2, "vela pack: unknown option \"--jsn\""},
        {BaseArguments() + " --frames 2 extra", 2, "vela run: unexpected argument \"extra\""},
        {BaseArguments() + " --screenshot-size 1080", 2, "--screenshot-size: expected WIDTHxHEIGHT"},
        {BaseArguments() + " --screenshot-size 1080x9000", 2, "from 16 to 8192"},
        {BaseArguments() + " --retry-delay 0", 2, "--retry-delay"},
        // The error panel is up and its retry waits for its delay when the frames run out.
        {"run --package " + Package() + " --sandbox " + Quote(folder / "sandbox") +
             " --url http://127.0.0.1:1/DEMOCHANNEL0001/ --retry 1 --retry-delay 100 --frames 120",
         5, "the limit was reached while the update window waited for an answer"},
    };
    for (const Case& c : cases) {
        RunResult run = RunVela(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
    }
}

// --trace asks for more log output and --quiet must still drop every info line. The warning check
// keeps the test from passing on an empty log.
TEST_F(RunTest, QuietKeepsOnlyWarningsAndErrors) {
    RunResult run = RunVela(BaseArguments() + " --frames 5 --trace --quiet", "", true);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("info: ")));
    EXPECT_THAT(run.output, HasSubstr("warning: "));
}

// SIGINT and SIGTERM stop the run cleanly, with the codes shells give them.
TEST_F(RunTest, SignalsEndTheRunWithTheirExitCodes) {
    // The codes follow the shell convention of 128 plus the signal number: SIGINT is 2, which
    // gives 130, and SIGTERM is 15, which gives 143.
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        // output[0] is the reading end, kept by the test; output[1] is the writing end, used by
        // the child.
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        // The 60 seconds must outlast the start, so that the signal ends the run and not the
        // limit. They also keep a run that ignores the signal from going on forever.
        const std::string arguments = BaseArguments() + " --seconds 60 --trace";
        // The child sends both its streams into the pipe. The "exec" makes the shell turn into
        // vela, so this process id belongs to the program and the signal reaches it directly.
        // _exit leaves at once if the shell cannot be started, without running the test program's
        // cleanup a second time. The parent closes its copy of the writing end, as otherwise its
        // reads would never see the end of the output.
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(output[1], STDERR_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::execl("/bin/sh", "sh", "-c", (std::string("exec ") + VELA_BINARY + " " + arguments + " </dev/null").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        // Until the update scene is up: then the frame loop runs.
        std::string seen;
        // One read may end in the middle of a message, so the search goes over all the text
        // gathered so far and not over this buffer.
        char buffer[4096];
        // A result of 0 means that the writing end is closed. The first loop therefore also stops
        // if the program ends before the scene loads.
        ssize_t got;
        while (seen.find("scene \"ResUpdate\" loaded") == std::string::npos &&
               (got = ::read(output[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<size_t>(got));
        ::kill(child, signal);
        while ((got = ::read(output[0], buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(got));
        ::close(output[0]);
        // The output is read to its end before this wait. Waiting first could hang both sides,
        // with the child blocked on a full pipe.
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFEXITED is false when the signal itself killed the process. The exit code below has a
        // meaning only if the program caught the signal and exited by itself.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping\n" << seen;
        EXPECT_EQ(WEXITSTATUS(status), code) << seen;
        EXPECT_THAT(seen, HasSubstr("vela run: stopped after")) << "a clean stop";
    }
}

// Looks for single phrases and not the whole text, so the help can be reworded as long as the
// options, their value forms and these exit codes stay in it.
TEST_F(RunTest, HelpNamesTheLimitsAndTheirForms) {
    RunResult run = RunVela("run --help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.output, HasSubstr("--frames N"));
    EXPECT_THAT(run.output, HasSubstr("--seconds S"));
    EXPECT_THAT(run.output, HasSubstr("--yes"));
    EXPECT_THAT(run.output, HasSubstr("--retry N"));
    EXPECT_THAT(run.output, HasSubstr("3 update declined"));
    for (const char* text : {"--retry-delay S", "--quiet", "--screenshot-size WxH", "130", "143"})
        EXPECT_THAT(run.output, HasSubstr(text));
}

// Width and height from a PNG's header (the IHDR chunk right after the signature).
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    // Reads four bytes as a big-endian number. The cast to uint8_t comes first because char may be
    // signed, and a byte such as D0 would then widen to a negative value. The bytes 00 00 02 D0
    // give 2 * 256 + 208 = 720.
    auto word = [&](size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    // 24 bytes are the 8 of the signature, 4 for the chunk's length, 4 for its type and 4 each for
    // width and height. The size is tested first, so the reads at 16 and 20 stay inside the
    // string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // The {0, 0} returned above for anything else equals none of the expected sizes, so a broken
    // or missing image fails the comparison.
    return {word(16), word(20)};
}

// Takes pictures at the default size and at a chosen one, then tries two wrong uses of the
// options.
TEST_F(RunTest, AScreenshotOfTheBootScreenIsAPngOfTheScreensSize) {
    const auto shot = folder / "shot.png";
    // Frame 2 lies inside the 4 frames of the run, so the picture is taken before the limit ends
    // it. No size is given, so this also fixes the default of 1280x720.
    RunResult run = RunVela(BaseArguments() + " --frames 4 --screenshot-frame 2 --screenshot " + Quote(shot));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("screenshot"));
    std::ifstream in(shot, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(PngSize(bytes), (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));

    // A phone held upright.
    run = RunVela(BaseArguments() + " --frames 2 --screenshot-size 1080x2340 --screenshot " + Quote(shot));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream phone(shot, std::ios::binary);
    EXPECT_EQ(PngSize({std::istreambuf_iterator<char>(phone), std::istreambuf_iterator<char>()}),
              (std::pair<std::uint32_t, std::uint32_t>{1080, 2340}));

    // A folder where the file belongs is an error, and so is a frame without a file.
    std::filesystem::create_directories(folder / "a-folder");
    // The option itself is well formed and only its target cannot be written, hence exit code 1.
    run = RunVela(BaseArguments() + " --frames 2 --screenshot " + Quote(folder / "a-folder"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("screenshot"));
    // Here the options do not fit together, which counts as a command-line error and gives 2.
    run = RunVela(BaseArguments() + " --frames 2 --screenshot-frame 1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
}

}  // namespace
}  // namespace Vela::Testing
