#pragma once
// The game's development server (`vela devserver`) as a child of the demo, on free loopback ports:
// it is asked for --port 0 --http-port 0 and prints the ports it took, one line each ("... tcp
// 127.0.0.1:PORT" for the game server, "... http://127.0.0.1:PORT/" for the game services). A
// build without the command is told apart from a failing server, so the demo can skip what
// needs it.

#include <memory>
#include <string>
#include <vector>

#include "app/demo/ChildProcess.h"

namespace Vela::App::Demo {

struct DevServer {
    enum class State { Running, Missing, Failed } state = State::Failed;
    std::string detail;  // why it is missing or failed
    int tcpPort = 0;
    int httpPort = 0;
    std::unique_ptr<ChildProcess> process;
};

// `program` is the vela program; its stderr goes to `errorFile`. `signKey` is the game services'
// signature key, handed over in the environment (a command line shows in the process list).
DevServer StartDevServer(const std::string& program, const std::filesystem::path& errorFile,
                         const std::string& signKey);

// The port of "127.0.0.1:PORT" in `line` (or of "localhost:PORT", "port PORT", "port=PORT"), when
// it names one; 0 otherwise.
int PortInLine(const std::string& line);

}  // namespace Vela::App::Demo
