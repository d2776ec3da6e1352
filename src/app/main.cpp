// The `vela` program: runs the client headless and hosts the project's tools.

#include <CLI/CLI.hpp>

#include "app/RunCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Vela: the game client framework, headless."};
    app.require_subcommand(1);

    Vela::App::RunOptions run;
    CLI::App* runCommand = app.add_subcommand("run", "Boot the client on an installed-package folder");
    runCommand->add_option("--package", run.package, "Installed-package folder (resources/, streaming/)")
        ->required();
    runCommand->add_option("--sandbox", run.sandbox, "Writable data folder of the client; created when missing")
        ->required();
    runCommand->add_option("--url", run.url, "Update-server base URL, e.g. http://host:port/CHANNELCODE/")
        ->required();
    runCommand->add_option("--settings", run.settings, "Settings file (JSON); see docs/settings.md");
    CLI::Option* frames = runCommand->add_option("--frames", run.frames, "Stop after N frames")
                              ->check(CLI::PositiveNumber);
    CLI::Option* seconds = runCommand->add_option("--seconds", run.seconds, "Stop after S seconds")
                               ->check(CLI::PositiveNumber);
    frames->excludes(seconds);
    runCommand->add_option("--log-file", run.logFile, "Also append the log to this file");
    runCommand->add_flag("--trace", run.trace, "Log boot steps: manager registrations, scene loads, a timer tick a second");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (runCommand->parsed()) return Vela::App::RunClient(run);
    return 2;
}
