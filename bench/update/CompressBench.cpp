// Compression against the command-line tools, on the same bytes in the same run: gzip of 64 MiB of
// mixed data (text-like runs, repeated records, random bytes) against `gzip -6` and `gzip -d`,
// and the extraction of a zip archive of 5 000 small files against `unzip -q`. The tools read
// from and write to the page cache, as ours does; the shell that starts them is a millisecond.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/BenchFolder.h"
#include "runner/BenchRunner.h"
#include "update/CompressUtil.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Vela::Bench::BenchFolder;
using Vela::Bench::Seconds;
using Vela::Bench::Detail::Median;
using Vela::Common::zip::CompressUtil;

// 64 × 2^20 = 67,108,864 bytes. MixedData fills exactly this many, and both gzip figures work on
// them.
constexpr std::size_t kMixedBytes = std::size_t{64} << 20;
// Odd, so the median is one of the measured samples, and a single slow run out of five does not
// move the figure.
constexpr int kSamples = 5;

// The command goes through the shell, which the `>` redirections below rely on. A non-zero status
// throws, so a missing or failing tool ends the figure instead of being timed as a very fast one.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before a command that reads the file is started.
void Write(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// istreambuf_iterator hands over the raw bytes; formatted extraction with `>>` would skip those
// that look like white space.
std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Resource-like content: a third log-like text, a third repeated binary records with small
// changes, a third random bytes (already compressed assets), in blocks of 64 KiB.
std::vector<std::uint8_t> MixedData() {
    // The seed is a constant, so each call gives the same bytes and the compress and decompress
    // figures measure the same input.
    std::vector<std::uint8_t> data;
    data.reserve(kMixedBytes);
    std::uint64_t state = 0x243F6A8885A308D3ull;
    // An xorshift step. It never turns a non-zero state into zero, but zero would stay zero, so
    // the seed must not be zero.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // The `% 10` below must match the number of words here.
    const char* words[] = {"player", "level", "quest", "item", "gold", "monster", "map", "skill", "等级", "任务"};
    // 64 MiB in blocks of 64 KiB makes 1,024 rounds: blocks 0, 3, 6 and so on are text (342 of
    // them), and the records and random bytes get 341 each.
    for (int block = 0; data.size() < kMixedBytes; ++block) {
        const std::size_t end = std::min(kMixedBytes, data.size() + (64u << 10));
        switch (block % 3) {
            case 0:
                while (data.size() < end) {
                    const std::string line = std::string(words[next() % 10]) + "=" + std::to_string(next() % 10000) + ";";
                    data.insert(data.end(), line.begin(), line.end());
                }
                break;
            case 1:
                // A record is 16 bytes, so 4,096 fill a block exactly. The counter restarts at 0
                // in each block, and only the first and third fields vary between records.
                for (std::uint32_t record = 0; data.size() < end; ++record) {
                    const std::uint32_t fields[4] = {record, 100, static_cast<std::uint32_t>(next() % 16), 0xFFFF};
                    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fields);
                    data.insert(data.end(), bytes, bytes + sizeof fields);
                }
                break;
            default:
                while (data.size() < end) data.push_back(static_cast<std::uint8_t>(next() >> 56));
        }
        // Text lines have varying lengths and can run past the block's end; cutting the last one
        // keeps the next block on a 64 KiB boundary and the total at kMixedBytes.
        data.resize(std::min(data.size(), end));
    }
    return data;
}

}  // namespace

VELA_BENCH_FIGURE("update.gzip_64mib_compress_vs_gzip") {
    BenchFolder folder("gzip-compress");
    const std::vector<std::uint8_t> data = MixedData();
    const fs::path input = folder.Path() / "mixed.bin";
    Write(input, data.data(), data.size());
    const std::string gzip = "gzip -6 -c '" + input.string() + "' > '" + (folder.Path() / "mixed.bin.gz").string() + "'";
    std::vector<double> ours, theirs;
    std::size_t oursBytes = 0;
    for (int i = 0; i < kSamples; ++i) {
        Clock::time_point start = Clock::now();
        const auto compressed = CompressUtil::CompressInGzip(data);
        ours.push_back(Seconds(start));
        // The round trip is checked after our sample is stored and before the clock restarts for
        // gzip, so neither time includes it.
        oursBytes = compressed.size();
        if (CompressUtil::DecompressFromGzip(compressed, 2 * kMixedBytes) != data)
            throw std::runtime_error("the gzip stream does not give the data back");
        start = Clock::now();
        Run(gzip);
        theirs.push_back(Seconds(start));
    }
    // `>` truncates the file on each run, so this is the size of one stream, not the sum of five.
    const std::size_t gzipBytes = fs::file_size(folder.Path() / "mixed.bin.gz");
    char unit[96];
    std::snprintf(unit, sizeof unit, "s; output %.2f%% of gzip's", 100.0 * double(oursBytes) / double(gzipBytes));
    // A larger output only prints this note; whether the figure holds depends on time alone, where
    // 1/3 asks for three times gzip's speed.
    if (oursBytes > gzipBytes) std::fprintf(stderr, "update.gzip_64mib_compress_vs_gzip: our output is larger than gzip's\n");
    return {.vela = Median(ours), .reference = Median(theirs), .unit = unit, .target = 1.0 / 3};
}

VELA_BENCH_FIGURE("update.gzip_64mib_decompress_vs_gzip") {
    BenchFolder folder("gzip-decompress");
    const std::vector<std::uint8_t> data = MixedData();
    const fs::path input = folder.Path() / "mixed.bin";
    Write(input, data.data(), data.size());
    // Both inflate gzip's own stream.
    Run("gzip -6 -k '" + input.string() + "'");
    // Loaded once before the samples, so reading the file is not part of our time.
    const std::vector<std::uint8_t> stream = Read(folder.Path() / "mixed.bin.gz");
    // `-c` writes to standard output and leaves the .gz in place for the next sample.
    const std::string gunzip = "gzip -d -c '" + (folder.Path() / "mixed.bin.gz").string() + "' > '" +
                               (folder.Path() / "out.bin").string() + "'";
    std::vector<double> ours, theirs;
    for (int i = 0; i < kSamples; ++i) {
        Clock::time_point start = Clock::now();
        const auto inflated = CompressUtil::DecompressFromGzip(stream, 2 * kMixedBytes);
        ours.push_back(Seconds(start));
        if (inflated != data) throw std::runtime_error("inflating gzip's stream does not give the data back");
        start = Clock::now();
        Run(gunzip);
        theirs.push_back(Seconds(start));
    }
    return {.vela = Median(ours), .reference = Median(theirs), .unit = "s", .target = 0.5};
}

VELA_BENCH_FIGURE("update.unzip_5000_vs_unzip") {
    BenchFolder folder("unzip");
    const fs::path tree = folder.Path() / "tree";
    std::uint64_t state = 0x13198A2E03707344ull;
    for (int i = 0; i < 5000; ++i) {
        // 50 folders of 100 files each: dir0 gets file0, file50, file100 and so on.
        const fs::path file = tree / ("dir" + std::to_string(i % 50)) / ("file" + std::to_string(i) + ".txt");
        fs::create_directories(file.parent_path());
        std::string text;
        // The top four bits of the state left by the previous file give 0 to 15, hence 200 to
        // 2,450 bytes. The first file sees a top digit of 1 and aims at 350; whole lines are added
        // until the size is reached, so a file can end up to 9 bytes over.
        const std::size_t size = 200 + (state >> 60) * 150;
        while (text.size() < size) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            text += "entry " + std::to_string(state % 1000) + "\n";
        }
        Write(file, text.data(), text.size());
    }
    const fs::path archive = folder.Path() / "tree.zip";
    // Both sides extract this one archive, so they face the same entries and the same compression.
    if (!CompressUtil::ZipFileDirectory(tree.string(), archive.string()))
        throw std::runtime_error("cannot make the archive");
    const fs::path ours = folder.Path() / "ours", theirs = folder.Path() / "theirs";
    const std::string unzip = "unzip -q -o '" + archive.string() + "' -d '" + theirs.string() + "'";
    std::vector<double> oursSeconds, theirsSeconds;
    for (int i = 0; i < kSamples; ++i) {
        // Both output trees are removed before the clock starts, so each sample creates its files
        // anew and the deletion is not timed.
        fs::remove_all(ours);
        fs::remove_all(theirs);
        Clock::time_point start = Clock::now();
        if (!CompressUtil::DecompressFromZlib(archive.string(), ours.string())) throw std::runtime_error("unzip failed");
        oursSeconds.push_back(Seconds(start));
        start = Clock::now();
        Run(unzip);
        theirsSeconds.push_back(Seconds(start));
    }
    // Ours may take up to a fifth longer: 0.55 s against 0.50 s is 1.1 and holds, 0.65 s is 1.3
    // and does not.
    return {.vela = Median(oursSeconds), .reference = Median(theirsSeconds), .unit = "s", .target = 1.2};
}
