// A downloaded bundle: the container (header, table, ranges), then every entry decoded as the
// asset its kind names (pictures, sounds, materials, meshes, templates, the manifest).

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTypes.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/BundleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vela::Engine;
    Vela::Fuzz::RegisterTypesOnce();
    auto bundle =
        BundleFile::FromMemory(std::string(reinterpret_cast<const char*>(data), size), "fuzz", "key");
    if (!bundle) return 0;
    (void)bundle->ScenePaths();
    for (const BundleEntry& entry : bundle->Entries()) {
        auto bytes = bundle->Read(entry);
        if (!bytes) continue;
        if (const TypeInfo* made = TypeMadeFor(entry.kind, nullptr))
            (void)DecodeAsset(entry, *made, std::move(*bytes), "fuzz");
    }
    return 0;
}
