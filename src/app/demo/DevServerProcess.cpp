/*
 * Starts the development server as a child process and reads its standard output until it has
 * named both a TCP and an HTTP port. StartDevServer hands each line to PortInLine, and the word
 * "http" in the line decides which of the two ports it fills. When the output gives out first, the
 * exit code and the error file together tell a missing command from a failed server.
 */
#include "app/demo/DevServerProcess.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace Vela::App::Demo {
namespace {

// Long enough for a server to bind two ports on a loaded machine.
constexpr double kStartSeconds = 15.0;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int PortInLine(const std::string& line) {
    // "127.0.0.1:PORT", "localhost:PORT", or else "port PORT" / "port=PORT".
    for (const std::string marker : {"127.0.0.1:", "localhost:", "port ", "port="}) {
        const std::size_t at = Lower(line).find(marker);
        if (at == std::string::npos) continue;
        std::size_t end = at + marker.size();
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        // A number outside 1 to 65535 counts as no match and the next marker is tried, so 0 can
        // stand for "no port".
        auto port = Engine::ParseDecimalInteger(line.substr(at + marker.size(), end - at - marker.size()), 1, 65535);
        if (port) return static_cast<int>(*port);
    }
    return 0;
}

DevServer StartDevServer(const std::string& program, const std::filesystem::path& errorFile,
                         const std::string& signKey) {
    DevServer server;
    ChildOptions options;
    options.arguments = {program, "devserver", "--port", "0", "--http-port", "0"};
    options.environment.emplace_back("VELA_DEVSERVER_SIGN_KEY", signKey);
    options.stderrFile = errorFile;
    options.pipeStdout = true;
    auto started = ChildProcess::Start(options);
    if (!started) {
        server.detail = started.Error();
        return server;
    }
    server.process = std::move(*started);
    // Either port may come first, and lines without one are passed over.
    while (server.tcpPort == 0 || server.httpPort == 0) {
        std::optional<std::string> line = server.process->ReadLine(kStartSeconds);
        if (!line) break;
        const int port = PortInLine(*line);
        if (port == 0) continue;
        (Lower(*line).find("http") != std::string::npos ? server.httpPort : server.tcpPort) = port;
    }
    if (server.tcpPort != 0 && server.httpPort != 0) {
        server.state = DevServer::State::Running;
        return server;
    }
    server.process->Stop();
    const std::string errors = ReadAll(errorFile);
    // The command line refuses a command it does not know with exit code 2.
    if (server.process->Poll() == 2 && errors.find("devserver") != std::string::npos) {
        server.state = DevServer::State::Missing;
        server.detail = "this build has no `vela devserver`";
    } else {
        server.detail = "`vela devserver` printed no ports within 15 s" +
                        (errors.empty() ? std::string() : ": " + Engine::EscapeForLog(errors, 300));
    }
    // Only a Running result carries a child; the detail text has to be built before this.
    server.process.reset();
    return server;
}

}  // namespace Vela::App::Demo
