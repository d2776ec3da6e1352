// The full pass's list work on two files.txt of 100 000 entries (a tenth changed, a few hundred
// new on the server): both parsed into entries and compared into an update set, against a plain
// pass that only splits both texts into lines and fields.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark/benchmark.h"
#include "runner/BenchRunner.h"
#include "update/FileListParser.h"
#include "update/UpdatePlanning.h"

namespace {

constexpr int kEntries = 100000;

std::string Md5Like(std::uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 32; ++i) {
        value = value * 6364136223846793005ull + 1442695040888963407ull;
        text[static_cast<std::size_t>(i)] = kHex[value >> 60];
    }
    return text;
}

std::string FilesTxt(bool server) {
    std::string text;
    const int count = server ? kEntries + 300 : kEntries;
    for (int i = 0; i < count; ++i) {
        const bool changed = server && i % 10 == 0;
        text += "assets/ui/panel" + std::to_string(i % 97) + "/item_" + std::to_string(i) + ".corvel3d|" +
                Md5Like(static_cast<std::uint64_t>(i) * 2 + (changed ? 1 : 0)) + "|" +
                std::to_string(1000 + i * 7 % 90000) + "\n";
    }
    return text;
}

// What any reader of the two lists must do at least: find every line and its fields.
std::size_t SplitOnly(std::string_view text) {
    std::size_t fields = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        std::size_t at = 0;
        for (;;) {
            const std::size_t bar = line.find('|', at);
            std::string_view field = line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
            benchmark::DoNotOptimize(field);
            ++fields;
            if (bar == std::string_view::npos) break;
            at = bar + 1;
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace

VELA_BENCH_FIGURE("update.compare_100k_lists") {
    using namespace Vela::Scence::Launch;
    const std::string local = FilesTxt(false), server = FilesTxt(true);
    std::size_t changed = 0;
    auto timing = Vela::Bench::MeasurePair(
        [&] {
            ResCheckDataMap localMap = GetResCheckDataByFileContext({"sandbox files.txt", local},
                                                                    {"sandbox files.txt", local});
            ResCheckDataMap serverMap = GetResCheckDataByFileContext({"server files.txt", server},
                                                                     {"server files.txt", server});
            changed = GetNeedUpdateList(std::move(localMap), std::move(serverMap)).Count();
        },
        [&] { benchmark::DoNotOptimize(SplitOnly(local) + SplitOnly(server)); },
        {.samples = 7, .sampleSeconds = 0.2, .warmupSeconds = 0.2});
    if (changed != kEntries / 10 + 300) throw std::runtime_error("the update set has " + std::to_string(changed) + " files");
    return {.vela = timing.vela / 1e6, .reference = timing.reference / 1e6, .unit = "ms", .target = 3};
}
