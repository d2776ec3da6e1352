// The packer's parallel hashing of a release against md5sum over the same files: a 1 GiB tree of
// 256 files of 4 MiB, written once into a temporary folder (so both read from the page cache) and
// removed after. Both must give the same digests; the figure is the time per GiB of each.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/pack/FileHasher.h"
#include "runner/BenchRunner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 256;
constexpr std::size_t kFileBytes = std::size_t{4} << 20;
constexpr int kSamples = 3;

class HashTree {
public:
    HashTree() : m_root(fs::temp_directory_path() / ("vela-bench-hash-" + std::to_string(::getpid()))) {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        std::vector<char> bytes(kFileBytes);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < kFiles; ++i) {
            // xorshift: different bytes in every file, cheap to make.
            for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::copy_n(reinterpret_cast<const char*>(&state), 8, bytes.data() + at);
            }
            files.push_back(m_root / ("file-" + std::to_string(i) + ".bin"));
            std::ofstream(files.back(), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~HashTree() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    HashTree(const HashTree&) = delete;
    HashTree& operator=(const HashTree&) = delete;

    std::string Md5sumCommand() const {
        std::string command = "md5sum";
        for (const fs::path& file : files) command += " '" + file.string() + "'";
        return command;
    }

    std::vector<fs::path> files;

private:
    fs::path m_root;
};

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// md5sum's digests by file name, from its output.
std::map<std::string, std::string> Md5sumDigests(const std::string& command) {
    std::map<std::string, std::string> digests;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run md5sum");
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (text.size() > 34) digests[text.substr(34, text.find_last_not_of("\n") - 33)] = text.substr(0, 32);
    }
    if (::pclose(pipe) != 0) throw std::runtime_error("md5sum failed");
    return digests;
}

}  // namespace

VELA_BENCH_FIGURE("pack.hash_1gib_vs_md5sum") {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    HashTree tree;
    const std::string command = tree.Md5sumCommand();

    // The same digests as md5sum's, or the figure means nothing.
    auto ours = Vela::App::Pack::HashFiles(tree.files, threads);
    if (!ours) throw std::runtime_error(ours.Error());
    const auto reference = Md5sumDigests(command);
    for (std::size_t i = 0; i < tree.files.size(); ++i)
        if (reference.at(tree.files[i].string()) != (*ours)[i].md5)
            throw std::runtime_error("a digest differs from md5sum's: " + tree.files[i].string());

    std::vector<double> velaSamples, md5sumSamples;
    const std::string quiet = command + " >/dev/null";
    for (int i = 0; i < kSamples; ++i) {
        Clock::time_point start = Clock::now();
        if (!Vela::App::Pack::HashFiles(tree.files, threads)) throw std::runtime_error("hashing failed");
        velaSamples.push_back(Seconds(start));
        start = Clock::now();
        if (std::system(quiet.c_str()) != 0) throw std::runtime_error("md5sum failed");
        md5sumSamples.push_back(Seconds(start));
    }
    std::sort(velaSamples.begin(), velaSamples.end());
    std::sort(md5sumSamples.begin(), md5sumSamples.end());
    // md5sum must take at least 0.8 x threads as long: ours / md5sum at most 1 / (0.8 x threads).
    return {.vela = velaSamples[kSamples / 2],
            .reference = md5sumSamples[kSamples / 2],
            .unit = "s/GiB, " + std::to_string(threads) + " threads",
            .target = 1.0 / (0.8 * threads)};
}
