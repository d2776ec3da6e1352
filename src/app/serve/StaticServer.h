#pragma once
// The static HTTP server behind `vela serve` and `vela demo`: serves the files of one folder by
// GET and HEAD (byte ranges included, so interrupted downloads resume), on its own threads, until
// it is stopped or destroyed. Request paths are resolved by ResolveServedPath: nothing outside
// the folder is sent. Real deployments serve the same folder from nginx or a CDN; this one is
// for development.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Result.h"

namespace httplib {
class Server;
}

namespace Vela::App::Serve {

struct RequestRecord {
    std::string method;
    std::string path;  // as the client sent it, escaped for a log line
    int status = 0;
    std::uint64_t bytes = 0;  // the body's length (0 for HEAD and refusals)
    std::string reason;       // why it was refused
};

struct ServerOptions {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 0;                     // 0: a free port, see Port()
    std::uint64_t bytesPerSecond = 0;  // 0: as fast as the connection goes; else each response is held to it
    // Called on a server thread after each request.
    std::function<void(const RequestRecord&)> onRequest;
};

class StaticServer {
public:
    // Fails, naming the folder or the address, when the folder is missing or the port is taken.
    static Engine::Result<std::unique_ptr<StaticServer>> Start(ServerOptions options);
    ~StaticServer();
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:8080/"
    std::string Url() const;
    // Stops listening and waits for the threads; idempotent.
    void Stop();

    std::uint64_t FilesSent() const { return m_filesSent; }
    std::uint64_t BytesSent() const { return m_bytesSent; }

private:
    explicit StaticServer(ServerOptions options);
    void Handle(const void* request, void* response);

    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<std::uint64_t> m_filesSent{0};
    std::atomic<std::uint64_t> m_bytesSent{0};
};

}  // namespace Vela::App::Serve
