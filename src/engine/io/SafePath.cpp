#include "engine/io/SafePath.h"

namespace Vela::Engine {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

bool IsSafeRelativePath(std::string_view relative, PathForm form) {
    if (relative.empty() || IsSeparator(relative.front())) return false;
    // A drive letter ("C:...") is a root on the platforms that have them.
    if (relative.size() >= 2 && relative[1] == ':') return false;
    const bool canonical = form == PathForm::Canonical;
    if (canonical) {
        if (relative.find('\\') != std::string_view::npos) return false;
        // An empty part.
        if (relative.back() == '/' || relative.find("//") != std::string_view::npos) return false;
    }
    // One pass for NULs and for parts of "." or "..", the only ones that need a closer look: file
    // lists check the path of every line.
    for (std::size_t at = 0; at < relative.size(); ++at) {
        const char c = relative[at];
        if (c == '\0') return false;
        if (c != '.' || (at > 0 && !IsSeparator(relative[at - 1]))) continue;
        const std::size_t end = at + 1 < relative.size() && relative[at + 1] == '.' ? at + 2 : at + 1;
        if (end < relative.size() && !IsSeparator(relative[end])) continue;
        if (end - at == 2 || canonical) return false;  // "..", or "." in the canonical form
    }
    return true;
}

}  // namespace Vela::Engine
