// What the list parsers cost against the plainest parse of the same text: split at "," and
// std::from_chars, with no trimming, no checks of the form and no error lines.

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runner/BenchRunner.h"
#include "util/StrToListUtil.h"

namespace {

using namespace Vela;

// Times two list parsers against a bare split-and-convert loop over the same generated text. Each
// benchmark builds its text once, outside the timed code, then hands it to Compare with a lambda
// that calls the parser. Compare times both sides as a pair and returns the two figures with a
// target of 1.5.
constexpr std::size_t kTextBytes = 1u << 20;

// Comma-separated numbers, `format` making each one from a random number, up to 1 MiB.
template <class Format>
std::string NumberText(Format&& format) {
    // The fixed seed repeats the same random sequence on each run, so results stay comparable.
    std::mt19937 random(20261226);
    std::string text;
    // The loop can overshoot by one comma and one number, at most ten characters here, so the
    // spare 64 bytes prevent a reallocation.
    text.reserve(kTextBytes + 64);
    while (text.size() < kTextBytes) {
        if (!text.empty()) text += ',';
        text += format(random);
    }
    return text;
}

template <class T>
void SplitAndConvert(std::string_view text, std::vector<T>& out) {
    // Clearing keeps the capacity, so later runs into the same vector need not allocate again.
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(',', start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        // from_chars leaves the value untouched on failure, so an empty or malformed part is
        // stored as zero: "1,,2" gives 1, 0, 2.
        T value{};
        std::from_chars(part.data(), part.data() + part.size(), value);
        out.push_back(value);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

template <class T, class Parse>
Bench::Figure Compare(const std::string& text, Parse&& parse) {
    std::vector<T> ours, reference;
    const auto timing = Bench::MeasurePair(
        [&] {
            ours = parse(text);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            SplitAndConvert(text, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    return {.vela = timing.vela / 1e6, .reference = timing.reference / 1e6, .unit = "ms/MiB", .target = 1.5};
}

}  // namespace

VELA_BENCH_FIGURE("util.str_to_int_list_1mib_vs_from_chars") {
    const std::string text = NumberText([](std::mt19937& random) {
        return std::to_string(std::uniform_int_distribution<std::int32_t>(-1'000'000, 1'000'000)(random));
    });
    return Compare<std::int32_t>(
        text, [](const std::string& s) { return Tool::StrToListUtil::StrToIntList(s, false); });
}

VELA_BENCH_FIGURE("util.str_to_float_list_1mib_vs_from_chars") {
    const std::string text = NumberText([](std::mt19937& random) {
        char buffer[32];
        const float value = std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3).ptr;
        // to_chars writes no terminating NUL, so the end pointer must bound the string.
        return std::string(buffer, end);
    });
    return Compare<float>(text,
                          [](const std::string& s) { return Tool::StrToListUtil::StrToFloatList(s, false); });
}
