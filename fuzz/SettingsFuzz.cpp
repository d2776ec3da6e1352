// The settings file (JSON) of `vela run` and `vela pack`: what loads must also validate.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "registry/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    static const std::filesystem::path file = Vela::Fuzz::FreshScratch("settings") / "settings.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string error;
    auto settings = Vela::AppSettings::Load(file, {}, error);
    if (settings && settings->Validate()) __builtin_trap();
    if (!settings && error.empty()) __builtin_trap();
    return 0;
}
