// The on-demand list downfile.txt of the sandbox, merged against a server files.txt. The input
// holds the downfile, then the server list, split at the first NUL. The merge removes outdated
// copies from the sandbox: it must never touch a file outside it.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/core/Application.h"
#include "update/DownFileMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    Vela::Fuzz::QuietLog();
    const auto [downFile, server] = Vela::Fuzz::SplitAtNul(Vela::Fuzz::Text(data, size));
    const fs::path scratch = Vela::Fuzz::FreshScratch("down_file");
    const fs::path sandbox = scratch / "sandbox";
    fs::create_directories(sandbox);
    // A file beside the sandbox that a path climbing out of it could name.
    std::ofstream(scratch / "outside.txt") << "keep";
    std::ofstream(sandbox / "downfile.txt", std::ios::binary).write(downFile.data(), std::streamsize(downFile.size()));
    Vela::Engine::Application::SetSandboxPath(sandbox);
    Vela::Scence::Launch::UpdateSet set;
    (void)Vela::Scence::Launch::MergeDownFile(set, server);
    if (!fs::exists(scratch / "outside.txt")) __builtin_trap();
    return 0;
}
