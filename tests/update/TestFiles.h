#pragma once
// Writing and reading back small files in the update tests.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/io/FileIO.h"

namespace Vela::Testing {

// Writes `content` to `path`, creating its folders.
inline void Put(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The file's bytes, or "<why it cannot be read>".
inline std::string Get(const std::filesystem::path& path) {
    auto text = Engine::ReadFile(path);
    return text ? *text : "<" + text.Error() + ">";
}

}  // namespace Vela::Testing
