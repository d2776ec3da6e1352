#pragma once
// `vela serve DIR`: the static update server for development. Serves DIR (a release's server/
// folder, say) over HTTP until SIGINT or SIGTERM; the first line on standard output is the URL it
// listens on, so a script that asked for --port 0 can read the port.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Vela::App {

struct ServeOptions {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 8080;
    std::uint64_t bytesPerSecond = 0;  // --limit-rate; 0: no limit
    bool quiet = false;                // no line per request
};

// Exit code: 0 after SIGINT/SIGTERM, 1 when the server could not start.
int RunServe(const ServeOptions& options);

}  // namespace Vela::App
