#include "engine/io/SafePath.h"

namespace Vela::Engine {

bool IsSafeRelativePath(std::string_view relative, PathForm form) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
    if (form == PathForm::Canonical && relative.find('\\') != std::string_view::npos) return false;
    if (relative.front() == '/' || relative.front() == '\\') return false;
    // A drive letter ("C:...") is a root on the platforms that have them.
    if (relative.size() >= 2 && relative[1] == ':') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part == "..") return false;
        if (form == PathForm::Canonical && (part.empty() || part == ".")) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Vela::Engine
