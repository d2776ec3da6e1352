#include "update/SafeText.h"

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"

namespace Vela::Scence::Launch {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

std::string_view StripBom(std::string_view text) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    return text;
}

std::optional<std::string> ReadListText(const std::filesystem::path& path) {
    std::optional<std::string> text = Engine::ReadFile(path);
    if (text && text->starts_with(kBom)) text->erase(0, kBom.size());
    return text;
}

bool WriteListText(const std::filesystem::path& target, std::string_view text) {
    std::string error;
    if (Engine::WriteFileAtomic(target, StripBom(text), &error)) return true;
    Engine::Log::Error("cannot write " + target.string() + ": " + error);
    return false;
}

}  // namespace Vela::Scence::Launch
