#pragma once
// The "file://" URL of a local path, for reading local files through the engine's web requests
// (the package and the sandbox are read like any URL). Every byte outside the unreserved set and
// "/" is percent-encoded, so names with blanks, "#" or Chinese characters read back as the same file.

#include <string>
#include <string_view>

namespace Vela::Engine {

std::string FileUrl(std::string_view absolutePath);

// A path as the path part of a URL: every byte outside the unreserved set and "/" percent-encoded,
// so a name with a blank, "#", "?", a quote or Chinese characters names that file on any server.
std::string UrlEncodedPath(std::string_view path);

}  // namespace Vela::Engine
