#include "engine/io/SafePath.h"

#include "engine/core/WordScan.h"

namespace Vela::Engine {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Whether the eight bytes at `at` hold no dot and no NUL, the two bytes the check has to look at.
bool NoDotOrNul(std::string_view text, std::size_t at) {
    const std::uint64_t word = WordScan::Load(text.data() + at);
    return (WordScan::ZeroBytes(word) | WordScan::ZeroBytes(word ^ WordScan::Repeated('.'))) == 0;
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
    // One pass for NULs and for parts of "." or "..", the only ones that need a closer look, eight
    // bytes a step where there are none: file lists check the path of every line.
    std::size_t at = 0;
    while (at < relative.size()) {
        if (at + 8 <= relative.size() && NoDotOrNul(relative, at)) {
            at += 8;
            continue;
        }
        const char c = relative[at];
        if (c == '\0') return false;
        if (c == '.' && (at == 0 || IsSeparator(relative[at - 1]))) {
            const std::size_t end = at + 1 < relative.size() && relative[at + 1] == '.' ? at + 2 : at + 1;
            // "..", or "." in the canonical form
            if ((end == relative.size() || IsSeparator(relative[end])) && (end - at == 2 || canonical)) return false;
        }
        ++at;
    }
    return true;
}

}  // namespace Vela::Engine
