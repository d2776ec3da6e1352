// The `vela` program: runs the client headless and hosts the project's tools.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "app/RunCommand.h"
#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace {

// Counts and durations are taken in plain decimal only (see NumberText.h): CLI11's own conversion
// would take "0x10", "+5" and "inf", and turn "nan" into a run without an end.
CLI::Validator FrameCount() {
    return CLI::Validator(
        [](std::string& text) {
            auto count = Vela::Engine::ParseDecimalInteger(text, 1, std::numeric_limits<long>::max());
            return count ? std::string() : count.Error();
        },
        "", "frame count");
}

CLI::Validator Duration() {
    return CLI::Validator(
        [](std::string& text) {
            auto seconds = Vela::Engine::ParseDecimalReal(text);
            if (!seconds) return seconds.Error();
            if (*seconds <= 0)
                return "expected a number of seconds above 0, got " + Vela::Engine::QuotedForLog(text);
            return std::string();
        },
        "", "duration");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vela: the game client framework, headless."};
    app.require_subcommand(1);

    Vela::App::RunOptions run;
    std::string framesText, secondsText;
    CLI::App* runCommand = app.add_subcommand("run", "Boot the client on an installed-package folder");
    runCommand->add_option("--package", run.package, "Installed-package folder (resources/, streaming/)")
        ->required();
    runCommand->add_option("--sandbox", run.sandbox, "Writable data folder of the client; created when missing")
        ->required();
    runCommand->add_option("--url", run.url,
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
    frames->excludes(seconds);
    runCommand->add_option("--log-file", run.logFile, "Also append the log to this file");
    runCommand->add_flag("--trace", run.trace, "Log boot steps: manager registrations, scene loads, a timer tick a second");
    runCommand->add_option("--screenshot", run.screenshot, "Write what the screen shows as a PNG to this file");
    std::string shotFrameText;
    CLI::Option* shotFrame =
        runCommand
            ->add_option("--screenshot-frame", shotFrameText, "Take the screenshot after frame N (default: the last frame)")
            ->type_name("N")
            ->check(FrameCount());
    shotFrame->needs(runCommand->get_option("--screenshot"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        // The message may quote what was typed: escaped, so it cannot drive the terminal.
        std::fprintf(stderr, "%s\nRun with --help for more information.\n",
                     Vela::Engine::EscapeForLog(e.what(), 1000).c_str());
        return 2;
    }
    if (!runCommand->parsed()) return 2;
    // Checked by the validators above.
    if (frames->count()) run.frames = *Vela::Engine::ParseDecimalInteger(framesText);
    if (seconds->count()) run.seconds = *Vela::Engine::ParseDecimalReal(secondsText);
    if (shotFrame->count()) run.screenshotFrame = *Vela::Engine::ParseDecimalInteger(shotFrameText);
    return Vela::App::RunClient(run);
}
