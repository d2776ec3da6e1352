/*
 * Carries one packing job from parsed options to an exit code. RunPack works on its own copy of
 * the pack options, adds the scramble key when asked, hands the copy to Pack::PackRelease and
 * reports the result. Failures go through Fail, which prints the line and supplies the exit code,
 * so RunPack just returns its value. Standard output carries only the JSON object, and only when
 * options.json is set.
 */
#include "app/PackCommand.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "app/ClientAssembly.h"
#include "engine/core/LogText.h"
#include "registry/AppSettings.h"

namespace Vela::App {
namespace {

// Paths may hold bytes that are not UTF-8: the JSON carries them replaced, never fails on them.
void PrintJson(const nlohmann::json& document) {
    // An indent of -1 keeps the document on one line, and line breaks inside strings come out
    // escaped, so a reader can take one line as one whole object.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

int Fail(const PackCommandOptions& options, const std::string& message) {
    std::fprintf(stderr, "vela pack: %s\n", message.c_str());
    if (options.json) PrintJson({{"ok", false}, {"error", message}});
    return 1;
}

// nlohmann::json keeps object keys sorted by name, so the output starts with baseFiles whatever
// the order written here.
void PrintSummaryJson(const Pack::PackOptions& pack, const Pack::PackSummary& summary) {
    PrintJson({{"ok", true},
               {"version", pack.version},
               {"channel", pack.channel},
               {"split", pack.split},
               {"bundles", summary.bundles},
               {"looseFiles", summary.looseFiles},
               {"builtinFiles", summary.builtinFiles},
               {"files", summary.releaseFiles},
               {"bytes", summary.releaseBytes},
               {"baseFiles", summary.baseFiles},
               {"warnings", summary.warnings},
               {"server", summary.serverFolder.string()},
               {"package", summary.packageFolder.string()}});
}

}  // namespace

int RunPack(const PackCommandOptions& options) {
    UseClientTypes();
    Pack::PackOptions pack = options.pack;
    // A settings file given without the scramble option is loaded too, so an error from Load ends
    // the command before packing starts.
    if (options.scramble || options.settings) {
        // Only the scramble key is used; the settings file and the environment give it as for `vela run`.
        std::string error;
        std::optional<AppSettings> settings = AppSettings::Load(options.settings, {}, error);
        if (!settings) return Fail(options, error);
        if (options.scramble && settings->bundleScrambleKey.empty())
            return Fail(options,
                        "--scramble needs the setting BundleScrambleKey (15 printable ASCII characters): set it in "
                        "the settings file (--settings) or in the environment variable VELA_BUNDLE_SCRAMBLE_KEY");
        if (options.scramble) pack.scrambleKey = settings->bundleScrambleKey;
    }
    auto summary = Pack::PackRelease(pack);
    if (!summary) return Fail(options, summary.Error());
    // Warnings leave the exit code at 0. With JSON they show up twice: here as lines and in the
    // object's warnings array.
    for (const std::string& warning : summary->warnings)
        std::fprintf(stderr, "vela pack: warning: %s\n", warning.c_str());
    if (options.json) {
        PrintSummaryJson(pack, *summary);
        return 0;
    }
    // The cast on releaseBytes is there because %llu takes exactly an unsigned long long, whatever
    // integer type the summary uses.
    std::fprintf(
        stderr,
        "vela pack: release %s: %zu bundles, %zu loose files, %zu files listed (%llu bytes), %zu in the "
        "base subset%s\n"
        "vela pack: server release %s\n"
        "vela pack: package %s (%zu built-in files)\n",
        Engine::QuotedForLog(pack.version).c_str(), summary->bundles, summary->looseFiles,
        summary->releaseFiles, static_cast<unsigned long long>(summary->releaseBytes), summary->baseFiles,
        pack.split ? ", which the split package carries" : "",
        Engine::PathForLog(summary->serverFolder).c_str(), Engine::PathForLog(summary->packageFolder).c_str(),
        summary->builtinFiles);
    return 0;
}

}  // namespace Vela::App
