#include "app/PackCommand.h"

#include <cstdio>
#include <string>

#include "engine/core/LogText.h"
#include "registry/AppSettings.h"

namespace Vela::App {
namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "vela pack: %s\n", message.c_str());
    return 1;
}

}  // namespace

int RunPack(const PackCommandOptions& options) {
    Pack::PackOptions pack = options.pack;
    if (options.scramble || options.settings) {
        // Only the scramble key is used; the settings file and the environment give it as for `vela run`.
        std::string error;
        std::optional<AppSettings> settings = AppSettings::Load(options.settings, {}, error);
        if (!settings) return Fail(error);
        if (options.scramble && settings->bundleScrambleKey.empty())
            return Fail(
                "--scramble needs the setting BundleScrambleKey (15 printable ASCII characters): set it in "
                "the "
                "settings file (--settings) or in the environment variable VELA_BUNDLE_SCRAMBLE_KEY");
        if (options.scramble) pack.scrambleKey = settings->bundleScrambleKey;
    }
    auto summary = Pack::PackRelease(pack);
    if (!summary) return Fail(summary.Error());
    for (const std::string& warning : summary->warnings)
        std::fprintf(stderr, "vela pack: warning: %s\n", warning.c_str());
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
