// The scripts' utility surface against the command-line tools: `Util.md5file` of a 256 MiB file
// against md5sum, and ten `Util.FtpDownloadData` calls of an 8 MiB file from a local pyftpdlib
// against one curl process fetching the same URL as often. Ours and theirs are taken in turn;
// both read from the page cache (the file was just written) and the results are checked first.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/util/Util.h"
#include "registry/AppConst.h"
#include "runner/BenchFolder.h"
#include "runner/BenchRunner.h"
#include "support/FtpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Vela::Bench::BenchFolder;
using Vela::Bench::Seconds;
using Vela::Bench::Detail::Median;

constexpr std::size_t kHashFileBytes = std::size_t{256} << 20;
constexpr std::size_t kFtpFileBytes = std::size_t{8} << 20;
constexpr int kFtpDownloads = 10;

// xorshift bytes: cheap to make, not compressible.
void WriteNoise(const fs::path& file, std::size_t size) {
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < size;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const std::size_t bytes = std::min(size - written, block.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(bytes));
        written += bytes;
    }
}

// The first word a command prints.
std::string Output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !read) throw std::runtime_error(command + " failed");
    std::string text(line);
    return text.substr(0, text.find_first_of(" \n"));
}

}  // namespace

VELA_BENCH_FIGURE("util.md5file_256mib_vs_md5sum") {
    BenchFolder folder("md5file");
    const fs::path file = folder.Path() / "data.bin";
    WriteNoise(file, kHashFileBytes);
    const std::string command = "md5sum '" + file.string() + "'";
    if (Qorvn::Util::md5file(file.string()) != Output(command))
        throw std::runtime_error("Util.md5file and md5sum disagree");
    std::vector<double> ours, theirs;
    for (int i = 0; i < 5; ++i) {
        Clock::time_point start = Clock::now();
        Qorvn::Util::md5file(file.string());
        ours.push_back(Seconds(start));
        start = Clock::now();
        Output(command);
        theirs.push_back(Seconds(start));
    }
    return {.vela = Median(ours), .reference = Median(theirs), .unit = "s", .target = 1.1};
}

VELA_BENCH_FIGURE("util.ftp_download_8mib_vs_curl") {
    BenchFolder folder("ftp");
    const fs::path root = folder.Path() / "ftp";
    fs::create_directories(root);
    WriteNoise(root / "data.bin", kFtpFileBytes);
    Vela::Testing::FtpServer server(root);
    if (!server.Started()) throw std::runtime_error("FTP server: " + server.Failure());
    Vela::AppSettings settings;
    settings.ftpPassword = server.Password();
    Vela::AppConst::UseSettings(settings);
    const std::string url = server.Url("data.bin");

    // curl reads the account from its config file, so the password is in no command line.
    const fs::path config = folder.Path() / "curl.cfg";
    {
        std::ofstream out(config);
        out << "user = \"" << Vela::Testing::FtpServer::kUser << ":" << server.Password() << "\"\n";
        for (int i = 0; i < kFtpDownloads; ++i) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string curl = "curl -s -f -K '" + config.string() + "'";
    auto once = Qorvn::Util::FtpDownloadData(url);
    const auto* bytes = once.As<Vela::Engine::Bytes>();
    if (!bytes || bytes->size() != kFtpFileBytes) throw std::runtime_error("FtpDownloadData failed");

    std::vector<double> ours, theirs;
    for (int i = 0; i < 5; ++i) {
        Clock::time_point start = Clock::now();
        for (int n = 0; n < kFtpDownloads; ++n)
            if (Qorvn::Util::FtpDownloadData(url).IsEmpty()) throw std::runtime_error("FtpDownloadData failed");
        ours.push_back(Seconds(start));
        start = Clock::now();
        if (std::system(curl.c_str()) != 0) throw std::runtime_error("curl failed");
        theirs.push_back(Seconds(start));
    }
    Vela::AppConst::UseSettings({});
    return {.vela = Median(ours), .reference = Median(theirs), .unit = "s", .target = 1.2};
}
