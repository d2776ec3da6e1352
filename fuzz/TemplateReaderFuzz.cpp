// An object template or scene as bundles and the package carry them: JSON naming registered
// types and fields with values of every field kind.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTypes.h"
#include "engine/core/ObjectTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::RegisterTypesOnce();
    auto parsed = Vela::Engine::ObjectTemplate::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (parsed) (void)parsed->ToJson();
    return 0;
}
