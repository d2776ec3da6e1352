// The `vela` program: runs the client headless and hosts the project's tools.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/DevServerCommand.h"
#include "app/PackCommand.h"
#include "app/RunCommand.h"
#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace {

// Counts and durations are taken in plain decimal only (see NumberText.h): CLI11's own conversion
// would take "0x10", "+5" and "inf", and turn "nan" into a run without an end.
CLI::Validator FrameCount() {
    // A CLI11 validator accepts by returning an empty string; any other string becomes the error
    // message. It only checks here: the option keeps the text, and main converts it after the
    // parse.
    return CLI::Validator(
        [](std::string& text) {
            // The lower limit of 1 refuses a run of 0 frames.
            auto count = Vela::Engine::ParseDecimalInteger(text, 1, std::numeric_limits<long>::max());
            return count ? std::string() : count.Error();
        },
        "", "frame count");
}

CLI::Validator RetryCount() {
    return CLI::Validator(
        [](std::string& text) {
            // 0 is allowed here and means no retry; the cap of 1000 also lets main cast the count
            // to long without loss.
            auto count = Vela::Engine::ParseDecimalInteger(text, 0, 1000);
            return count ? std::string() : count.Error();
        },
        "", "retry count");
}

CLI::Validator Duration() {
    return CLI::Validator(
        [](std::string& text) {
            auto seconds = Vela::Engine::ParseDecimalReal(text);
            if (!seconds) return seconds.Error();
            // 0 parses as a number but is refused here, so neither a time limit nor a retry delay
            // can be zero.
            if (*seconds <= 0)
                return "expected a number of seconds above 0, got " + Vela::Engine::QuotedForLog(text);
            return std::string();
        },
        "", "duration");
}

// "WxH": a screen of W by H pixels, each from 16 to 8192 (a phone's screen fits; no bitmap is
// larger than the engine allows).
CLI::Validator ScreenSize() {
    return CLI::Validator(
        [](std::string& text) {
            // The first "x" divides the text, so "10x20x30" leaves "20x30" as the height, which is
            // then refused as no whole number.
            const std::size_t x = text.find('x');
            if (x == std::string::npos)
                return "expected WIDTHxHEIGHT (e.g. 1080x2340), got " + Vela::Engine::QuotedForLog(text);
            // Both halves pass the same check: "8x720" fails on its width, which is below 16, and
            // "1080x" on its empty height.
            for (const std::string& part : {text.substr(0, x), text.substr(x + 1)})
                if (auto pixels = Vela::Engine::ParseDecimalInteger(part, 16, 8192); !pixels)
                    return "expected WIDTHxHEIGHT with each from 16 to 8192, got " + Vela::Engine::QuotedForLog(text) +
                           ": " + pixels.Error();
            return std::string();
        },
        "", "screen size");
}

// CLI11 names a missing required option before an argument it does not know; the unknown one is
// the real mistake (a typo of a command or flag), so it is named first.
std::string UnknownArgument(const CLI::App& app, const CLI::App* command) {
    // With true the search also covers the subcommands, since a stray argument after "run" is kept
    // by that command and not by the app.
    const std::vector<std::string> extra = app.remaining(true);
    // Empty tells the caller that nothing unknown was typed, and that CLI11's own message is the
    // one to show.
    if (extra.empty()) return {};
    const std::string& first = extra.front();
    const std::string quoted = Vela::Engine::QuotedForLog(first, 200);
    // A leading "-" makes it an option. Otherwise it is a mistyped command when no command was
    // recognised, as in "vela rnu", and a surplus argument when one was.
    if (first.starts_with('-'))
        return (command ? "vela " + command->get_name() + ": unknown option " : "vela: unknown option ") + quoted;
    if (!command) return "vela: unknown command " + quoted + " (the commands are run, pack and devserver)";
    return "vela " + command->get_name() + ": unexpected argument " + quoted;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vela: the game client framework, headless.", "vela"};
    // Exactly one command: none at all is a parse error, and ends with exit code 2 like the
    // others.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("vela ") + VELA_VERSION, "Print the program's version and exit");

    // CLI11 keeps references to the variables bound below and writes to them while parsing, so
    // they must live in main until the parse is over.
    Vela::App::RunOptions run;
    // Numbers are bound as text so that the validators see what was typed; binding a number would
    // bring in CLI11's own conversion.
    std::string framesText, secondsText;
    CLI::App* runCommand = app.add_subcommand("run", "Boot the client on an installed-package folder");
    runCommand->add_option("--package", run.package, "Installed-package folder (resources/, streaming/)")
        ->required();
    runCommand
        ->add_option("--sandbox", run.sandbox, "Writable data folder of the client; created when missing")
        ->required();
    runCommand->add_option(
        "--url", run.url,
        "Update-server base URL, e.g. http://host:port/CHANNELCODE/; overrides WebUrl of the "
        "settings file and VELA_WEB_URL");
    runCommand->add_option("--settings", run.settings, "Settings file (JSON); see docs/settings.md");
    CLI::Option* frames =
        runCommand->add_option("--frames", framesText, "Stop after N frames (a whole number, 1 or more)")
            ->type_name("N")
            ->check(FrameCount());
    CLI::Option* seconds =
        runCommand
            ->add_option("--seconds", secondsText, "Stop after S seconds (decimal, e.g. 2 or 0.5; above 0)")
            ->type_name("S")
            ->check(Duration());
    // The two limits shut each other out: giving both is a command-line error, whichever comes
    // first.
    frames->excludes(seconds);
    runCommand->add_option("--log-file", run.logFile,
                           "Also append the log to this file, each line with a UTC time stamp");
    runCommand->add_flag("--quiet", run.quiet, "Show only warnings and errors of the log on stderr");
    runCommand->add_flag("--trace", run.trace,
                         "Log boot steps: manager registrations, scene loads, a timer tick a second");
    runCommand->add_option("--screenshot", run.screenshot,
                           "Write what the screen shows as a PNG to this file");
    std::string shotFrameText;
    CLI::Option* shotFrame = runCommand
                                 ->add_option("--screenshot-frame", shotFrameText,
                                              "Take the screenshot after frame N (default: the last frame)")
                                 ->type_name("N")
                                 ->check(FrameCount());
    // A frame number without a file to write to is refused instead of being ignored.
    shotFrame->needs(runCommand->get_option("--screenshot"));
    std::string screenText;
    CLI::Option* screen = runCommand
                              ->add_option("--screenshot-size", screenText,
                                           "The screen the client lays out and the screenshot shows, WxH "
                                           "(default 1280x720; e.g. 1080x2340 for a phone held upright)")
                              ->type_name("WxH")
                              ->check(ScreenSize());
    // Two flags, because there are three cases: yes, no, and neither, which leaves
    // run.confirmUpdate as it was.
    bool yes = false, no = false;
    CLI::Option* yesFlag =
        runCommand->add_flag("--yes", yes, "Answer the prompt before a large update with yes: download it");
    CLI::Option* noFlag =
        runCommand->add_flag("--no", no, "Answer it with no: decline the update and stop (exit code 3)");
    // Without this, a line with both flags would pass and the later assignment, the one for --no,
    // would win.
    yesFlag->excludes(noFlag);
    std::string retryText;
    CLI::Option* retry =
        runCommand
            ->add_option("--retry", retryText,
                         "After a network error press retry, up to N times (0 to 1000; default 0); then stop "
                         "(exit code 4)")
            ->type_name("N")
            ->check(RetryCount());
    std::string retryDelayText;
    CLI::Option* retryDelay =
        runCommand
            ->add_option("--retry-delay", retryDelayText,
                         "Wait S seconds before each retry (default: 1 s, doubling up to 30 s)")
            ->type_name("S")
            ->check(Duration());
    // A delay has a meaning only where retries were asked for, so --retry-delay alone is an error.
    retryDelay->needs(retry);
    runCommand->footer(
        "Without --yes or --no the prompt is asked on a terminal and declined otherwise; a network error is "
        "asked about on a terminal and ends the run otherwise.\n"
        "Exit codes: 0 normal end (the game started, or the frame or time limit was reached without error); "
        "1 the run could not start, or the sandbox cannot be written; 2 command-line error; 3 update declined; "
        "4 network error without retries left; 5 the limit was reached while a question waited for its answer; "
        "130 stopped by SIGINT, 143 by SIGTERM.");

    // Filled like the run options. The members under pack.pack describe the release itself;
    // scramble, settings and json lie beside them in the command's own options.
    Vela::App::PackCommandOptions pack;
    CLI::App* packCommand =
        app.add_subcommand("pack", "Build a release (bundles, manifest, lists) from a source folder");
    // A name without dashes makes a positional argument: the first one after "pack" is SRC, the
    // second OUT.
    packCommand->add_option("SRC", pack.pack.source, "Source folder of the game (see docs/packing.md)")
        ->required();
    packCommand
        ->add_option("OUT", pack.pack.out,
                     "Output folder: OUT/server/<CODE>/Android/assetbundles/ and OUT/package/")
        ->required();
    // This --version belongs to the pack command and takes a value; the flag of the same name on
    // the app prints the program's version.
    packCommand
        ->add_option(
            "--version", pack.pack.version,
            "Resource version for ver.txt, e.g. 1.0.0.2 (with a digit; no \"|\" or control characters)")
        ->type_name("V")
        ->required();
    packCommand->add_flag("--split", pack.pack.split,
                          "The package carries only the base subset (baseFile.txt)");
    packCommand->add_flag("--scramble", pack.scramble,
                          "Scramble every bundle file with the setting BundleScrambleKey (not the manifest)");
    packCommand
        ->add_option(
            "--channel", pack.pack.channel,
            "Channel code of the server layout: 15 upper-case letters and digits (default DEMOCHANNEL0001)")
        ->type_name("CODE");
    packCommand->add_option("--settings", pack.settings,
                            "Settings file (JSON) giving BundleScrambleKey; see docs/settings.md");
    packCommand->add_flag("--json", pack.json,
                          "Print the summary (bundles, files, bytes, warnings) or the error as JSON on stdout");
    packCommand->footer(
        "Exit codes: 0 packed; 1 the pack failed (nothing complete-looking is left in OUT); 2 command-line "
        "error.");

    Vela::App::DevServerOptions devserver;
    // The devserver command declares its own options; only the struct they fill and the returned
    // handle are needed here.
    CLI::App* devserverCommand = Vela::App::AddDevServerCommand(app, devserver);

    try {
        // --help and --version also leave through an exception, so the handler below serves both
        // them and real mistakes.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Exit code 0 marks a request for help or the version: app.exit prints the text and
        // returns 0.
        if (e.get_exit_code() == 0) return app.exit(e);
        const CLI::App* command = nullptr;
        // The filter returns true for each command, so the list holds all that are registered and
        // parsed() picks the one that was typed. If none was, command stays null and the message
        // speaks of vela alone.
        for (const CLI::App* candidate : app.get_subcommands([](const CLI::App*) { return true; }))
            if (candidate->parsed()) command = candidate;
        std::string message = UnknownArgument(app, command);
        // The message may quote what was typed: escaped, so it cannot drive the terminal.
        if (message.empty()) message = Vela::Engine::EscapeForLog(e.what(), 1000);
        std::fprintf(stderr, "%s\nRun with --help for more information.\n", message.c_str());
        return 2;
    }
    // One command is required, so at most one of these tests holds; run comes last, as its texts
    // are still to be converted.
    if (packCommand->parsed()) return Vela::App::RunPack(pack);
    if (devserverCommand->parsed()) return Vela::App::RunDevServer(devserver);
    if (!runCommand->parsed()) return 2;
    // Checked by the validators above.
    if (frames->count()) run.frames = *Vela::Engine::ParseDecimalInteger(framesText);
    // count() is 0 when the option was not typed, and the field then keeps its default. The value
    // is dereferenced without a test because Duration has already accepted the same text.
    if (seconds->count()) run.seconds = *Vela::Engine::ParseDecimalReal(secondsText);
    if (shotFrame->count()) run.screenshotFrame = *Vela::Engine::ParseDecimalInteger(shotFrameText);
    // With neither flag nothing is assigned, so the run can still tell "not answered" from a no.
    if (yes) run.confirmUpdate = true;
    if (no) run.confirmUpdate = false;
    if (retry->count()) run.retries = static_cast<long>(*Vela::Engine::ParseDecimalInteger(retryText));
    if (retryDelay->count()) run.retryDelay = *Vela::Engine::ParseDecimalReal(retryDelayText);
    // ScreenSize has made sure that there is an "x" and that both halves lie from 16 to 8192, so
    // the casts to int lose nothing. For "1080x2340", x is 4, the width 1080 and the height 2340.
    if (screen->count()) {
        const std::size_t x = screenText.find('x');
        run.screenWidth = static_cast<int>(*Vela::Engine::ParseDecimalInteger(screenText.substr(0, x)));
        run.screenHeight = static_cast<int>(*Vela::Engine::ParseDecimalInteger(screenText.substr(x + 1)));
    }
    return Vela::App::RunClient(run);
}
