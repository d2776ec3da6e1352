#pragma once
// What every fuzz target shares: the log kept off the console (the readers log every bad line,
// and printing them would slow the fuzzer down to a crawl), an input split into two texts, and a
// private scratch folder for the readers that work on files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace Vela::Fuzz {

inline void QuietLog() {
    static const bool quiet = [] {
        Engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Two inputs in one: the bytes before the first NUL and those after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return {input, {}};
    return {input.substr(0, nul), input.substr(nul + 1)};
}

// A folder of this process under the system's temporary folder, emptied on every call, so one
// input's files never meet the next one's.
inline std::filesystem::path FreshScratch(std::string_view name) {
    static const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                              ("vela-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root, ignored);
    return root;
}

}  // namespace Vela::Fuzz
