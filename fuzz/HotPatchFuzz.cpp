// Code-patch files ("config/<module>.patch.bytes") as they arrive with an update: a patch that is
// accepted must write back to the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "update/HotPatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    const Vela::ByteView bytes(data, size);
    auto patch = Vela::PatchRuntime::Parse(bytes);
    if (!patch) return 0;
    const Vela::ByteArray written = Vela::PatchRuntime::Write(patch->module, patch->payload);
    if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) __builtin_trap();
    Vela::PatchRuntime runtime;
    if (!runtime.Load(bytes) || !runtime.Find(patch->module)) __builtin_trap();
    return 0;
}
