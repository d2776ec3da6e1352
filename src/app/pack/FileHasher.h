#pragma once
// MD5 and size of many files at once, on a few threads of its own. Each thread streams its files
// through one fixed buffer, so memory stays bounded whatever the files' sizes; the threads share
// nothing but the index of the next file. No engine object is touched.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

struct FileDigest {
    std::string md5;  // lower-case hexadecimal, 32 characters
    std::uint64_t size = 0;
};

// The threads used when none are asked for: the machine's cores, at most 8 (more seldom help a
// disk keep up).
unsigned DefaultHashThreads();

// The digest of every file, in the order given. `threads` 0 means DefaultHashThreads(); never
// more threads than files. Fails naming the first file (in the order given) that could not be read.
Engine::Result<std::vector<FileDigest>> HashFiles(const std::vector<std::filesystem::path>& files,
                                                  unsigned threads = 0);

}  // namespace Vela::App::Pack
