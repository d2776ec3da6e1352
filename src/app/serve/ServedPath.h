#pragma once
// Which file a request path of `vela serve` names, or why none: the path is taken apart into
// plain names (no "..", no ".", no control characters or back-slashes), joined under the served
// folder, and the file it reaches through symbolic links must still lie inside that folder.
// Nothing outside the folder is ever read, whatever the request says.

#include <filesystem>
#include <string>
#include <string_view>

namespace Vela::App::Serve {

struct ServedPath {
    int status = 200;            // 200 found; 400 a malformed path; 403 it leaves the folder; 404 no such file
    std::filesystem::path file;  // the file to send, when 200
    std::string reason;          // why not, for the server's own log
};

// `root` must be the canonical form of the served folder; `requestPath` is the decoded path of
// the request ("/Android/assetbundles/ver.txt").
ServedPath ResolveServedPath(const std::filesystem::path& root, std::string_view requestPath);

}  // namespace Vela::App::Serve
