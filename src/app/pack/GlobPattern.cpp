/*
 * Matches a glob against a path by using up both from the front, calling itself on the rest
 * wherever a star could end in more than one place.
 */
#include "app/pack/GlobPattern.h"

namespace Vela::App::Pack {

bool GlobMatches(std::string_view pattern, std::string_view path) {
    while (!pattern.empty()) {
        if (pattern.starts_with("**")) {
            pattern.remove_prefix(2);
            if (pattern.starts_with('/')) {
                // "**/": no part at all, or any number of whole parts.
                pattern.remove_prefix(1);
                if (GlobMatches(pattern, path)) return true;
                for (std::size_t i = 0; i < path.size(); ++i)
                    if (path[i] == '/' && GlobMatches(pattern, path.substr(i + 1))) return true;
                return false;
            }
            for (std::size_t i = 0; i <= path.size(); ++i)
                if (GlobMatches(pattern, path.substr(i))) return true;
            return false;
        }
        if (pattern.front() == '*') {
            pattern.remove_prefix(1);
            for (std::size_t i = 0; i <= path.size(); ++i) {
                if (GlobMatches(pattern, path.substr(i))) return true;
                if (i < path.size() && path[i] == '/') break;
            }
            return false;
        }
        if (path.empty()) return false;
        if (pattern.front() == '?' ? path.front() == '/' : pattern.front() != path.front()) return false;
        pattern.remove_prefix(1);
        path.remove_prefix(1);
    }
    // Left-over path is no match: "a" does not cover "ab".
    return path.empty();
}

}  // namespace Vela::App::Pack
