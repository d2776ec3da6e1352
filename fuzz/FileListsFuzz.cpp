// The server's and the sandbox's lists: files.txt and baseFile.txt read into entries, compared as
// the base and the full pass compare them, and ver.txt texts compared as versions. The input holds
// two lists (local, then server) split at the first NUL.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "update/FileListParser.h"
#include "update/UpdatePlanning.h"
#include "update/VersionText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vela::Scence::Launch;
    Vela::Fuzz::QuietLog();
    const auto [local, server] = Vela::Fuzz::SplitAtNul(Vela::Fuzz::Text(data, size));
    // baseFile.txt lines take their md5 and size from files.txt; each list also read on its own.
    ResCheckDataMap localEntries = GetResCheckDataByFileContext({"local files.txt", local}, {"local files.txt", local});
    ResCheckDataMap serverEntries =
        GetResCheckDataByFileContext({"server baseFile.txt", server}, {"server files.txt", local});
    const UpdateSet compared = GetNeedUpdateList(std::move(localEntries), std::move(serverEntries));
    if (compared.TotalSize() < 0 && compared.Count() == 0) __builtin_trap();
    const UpdateSet full = GetNeedDownLoadList(local, server);
    (void)full.TotalSize();
    // Digits are compared only: a version is always the same as itself.
    if (!IsSameVersion(local, local)) __builtin_trap();
    (void)IsSameVersion(local, server);
    return 0;
}
