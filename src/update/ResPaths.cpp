/*
 * Turns a relative resource path into a local path or a web address, reading the roots from the
 * application and its configuration on each call.
 */
#include "update/ResPaths.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/web/FileUrl.h"
#include "registry/AppConst.h"

namespace Vela::Scence::Launch {

std::string ResPaths::WebUrl(std::string_view relative) {
    // No separator is added between the two parts, so the web root has to end with its own slash.
    return WebRoot() + Engine::UrlEncodedPath(relative);
}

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
    // On Windows, joining "C:/box" and "a/b" gives "C:/box\a/b", which becomes "C:/box/a/b" here.
    std::replace(joined.begin(), joined.end(), '\\', '/');
    return joined;
}

}  // namespace Vela::Scence::Launch
