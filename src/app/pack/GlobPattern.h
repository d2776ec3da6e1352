#pragma once
// The matches of bundles.json: glob patterns over "/"-separated paths relative to the source root.
//
//   *    any run of characters within one path part (no "/")
//   ?    one character other than "/"
//   **   any run of characters across parts; "**/" also matches no part at all, so
//        "Assets/**/ui/*.png" matches "Assets/ui/a.png" and "Assets/x/y/ui/a.png"
//
// Matching is case-sensitive and covers the whole path.

#include <string_view>

namespace Vela::App::Pack {

bool GlobMatches(std::string_view pattern, std::string_view path);

}  // namespace Vela::App::Pack
