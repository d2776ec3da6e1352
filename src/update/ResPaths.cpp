#include "update/ResPaths.h"

#include <algorithm>
#include <filesystem>

#include "registry/AppConst.h"
#include "engine/core/Application.h"

namespace Vela::Scence::Launch {

std::string ResPaths::PackageRoot() {
    return Engine::Application::StreamingPath().string();
}

std::string ResPaths::SandboxRoot() {
    return Engine::Application::SandboxPath().string();
}

std::string ResPaths::WebRoot() {
    return AppConst::webUrl();
}

std::string ResPaths::Join(std::string_view root, std::string_view relative) {
    std::string joined = (std::filesystem::path(root) / std::filesystem::path(relative)).string();
    std::replace(joined.begin(), joined.end(), '\\', '/');
    return joined;
}

bool ResPaths::IsSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
    if (relative.front() == '/' || relative.front() == '\\') return false;
    // A drive letter ("C:...") is a root on the platforms that have them.
    if (relative.size() >= 2 && relative[1] == ':') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Vela::Scence::Launch
