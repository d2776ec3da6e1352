/*
 * Reads and replaces small text files so that callers never handle a byte-order mark, and turns
 * file errors into a log line and a plain result.
 */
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
    // Two layers: a failed Result is a read error and is logged, while a successful one holding
    // nothing means the file is absent and passes through silently.
    Engine::Result<std::optional<std::string>> text = Engine::ReadFileIfPresent(path);
    if (!text) {
        Engine::Log::Error(text.Error());
        return std::nullopt;
    }
    if (*text && (*text)->starts_with(kBom)) (*text)->erase(0, kBom.size());
    return std::move(*text);
}

bool WriteListText(const std::filesystem::path& target, std::string_view text) {
    Engine::Status written = Engine::WriteFileAtomic(target, StripBom(text));
    if (!written) Engine::Log::Error(written.Error());
    return written.Ok();
}

}  // namespace Vela::Scence::Launch
