#pragma once
// Runs the built `vela` program as a user would, with no input (standard input is /dev/null).

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Vela::Testing {

struct RunResult {
    int exitCode = -1;
    std::string output;  // the log (stderr), and stdout (the resource check's view) unless left out
};

// Runs `vela <arguments>`; `prefix` goes before the program (an `env ...` that sets or removes
// variables), and `logOnly` leaves stdout out of the output.
inline RunResult RunVela(const std::string& arguments, const std::string& prefix = "", bool logOnly = false) {
    const std::string command = prefix + std::string(VELA_BINARY) + " " + arguments + " </dev/null" +
                                (logOnly ? " 2>&1 >/dev/null" : " 2>&1");
    RunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, read);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A path as one shell word (the test folders hold no quote).
inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A file's whole content, or "<missing>".
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace Vela::Testing
