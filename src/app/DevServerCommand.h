#pragma once
// `vela devserver`: the sample game server (docs/devserver.md) on loopback, for the demo, the
// tests and load runs. It prints where it listens as its first lines and serves until SIGINT or
// SIGTERM.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace Vela::App {

struct DevServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::optional<std::uint16_t> httpPort;
    std::size_t maxFrame = 16 * 1024 * 1024;
    std::size_t maxOutput = 8 * 1024 * 1024;
    std::size_t maxClients = 10000;
    std::string signKey;  // from --sign-key or VELA_DEVSERVER_SIGN_KEY
    std::string payKey;   // from --pay-key or VELA_DEVSERVER_PAY_KEY; the sign key when empty
    std::string wordsFile;
};

// Adds the command and its options to the program's command line.
CLI::App* AddDevServerCommand(CLI::App& program, DevServerOptions& options);

// Exit code: 0 stopped by SIGINT or SIGTERM, 1 could not start (one error line), 2 a setting that
// the command line left out.
int RunDevServer(DevServerOptions options);

}  // namespace Vela::App
