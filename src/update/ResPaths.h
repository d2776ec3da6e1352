#pragma once
// The three roots that hold the same relative resource paths: the package path (read-only folder
// inside the installed package), the sandbox path (writable persistent folder) and the web resource
// root of the update server.

#include <string>
#include <string_view>

namespace Vela::Scence::Launch {

class ResPaths {
public:
    static std::string PackageRoot();  // Application::StreamingPath()
    static std::string SandboxRoot();  // Application::SandboxPath()
    static std::string WebRoot();      // AppConst::webUrl()

    // Platform path join, then every backslash turned into "/". As with any platform join, an
    // absolute `relative` replaces the root: check outside names with Engine::IsSafeRelativePath first.
    static std::string Join(std::string_view root, std::string_view relative);

    static std::string InPackage(std::string_view relative) { return Join(PackageRoot(), relative); }
    static std::string InSandbox(std::string_view relative) { return Join(SandboxRoot(), relative); }
    // The web root with `relative` appended, percent-encoded: a list's file name may hold a blank,
    // "#" or "?", which a URL would otherwise cut or refuse.
    static std::string WebUrl(std::string_view relative);
};

}  // namespace Vela::Scence::Launch
