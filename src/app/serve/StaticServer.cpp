/*
 * Serves the files of one folder over HTTP from a background thread. Start checks the folder,
 * binds the port and only then starts the thread, so a taken port is reported to the caller and
 * the port is known when Start returns. Each request goes to Handle, which lets ResolveServedPath
 * choose the file, reports the request through `onRequest` and leaves a provider that httplib
 * calls for the body afterwards. Stop ends the listening and joins the thread.
 */
#include "app/serve/StaticServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "app/serve/ServedPath.h"
#include "engine/core/LogText.h"

namespace Vela::App::Serve {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// The comparison is case-sensitive: ".PNG" is sent as plain bytes.
const char* ContentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

}  // namespace

StaticServer::StaticServer(ServerOptions options)
    : m_options(std::move(options)), m_server(std::make_unique<httplib::Server>()) {}

Engine::Result<std::unique_ptr<StaticServer>> StaticServer::Start(ServerOptions options) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(options.root, ec);
    if (!std::filesystem::exists(status))
        return Engine::Failure{"the folder " + Engine::PathForLog(options.root) + " does not exist"};
    if (!std::filesystem::is_directory(status))
        return Engine::Failure{Engine::PathForLog(options.root) + " is a file, not a folder"};
    // ResolveServedPath needs the canonical root; a link in it would make every file seem to lie
    // outside.
    options.root = std::filesystem::canonical(options.root, ec);
    if (ec) return Engine::Failure{"cannot open the folder " + Engine::PathForLog(options.root) + ": " + ec.message()};

    std::unique_ptr<StaticServer> server(new StaticServer(std::move(options)));
    httplib::Server& http = *server->m_server;
    // The object stays at this address when the `unique_ptr` is returned, so the handler may keep
    // the raw pointer.
    StaticServer* self = server.get();
    http.Get(".*", [self](const httplib::Request& request, httplib::Response& response) {
        self->Handle(&request, &response);
    });
    // Only GET and HEAD read files; anything else is refused without a body to read.
    http.set_payload_max_length(0);
    // Address reuse for a quick restart, but not port sharing: httplib's default also sets
    // SO_REUSEPORT, under which a second server on a taken port would start and split the requests.
    http.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::string& host = server->m_options.host;
    // Port 0 asks the system for a free port, and `m_port` then holds the one it gave. -1 stands
    // for a failed bind.
    server->m_port = server->m_options.port == 0 ? http.bind_to_any_port(host)
                                                 : (http.bind_to_port(host, server->m_options.port)
                                                        ? server->m_options.port
                                                        : -1);
    if (server->m_port <= 0)
        return Engine::Failure{"cannot listen on " + Engine::QuotedForLog(host) + " port " +
                               std::to_string(server->m_options.port) +
                               " (taken, or not an address of this machine)"};
    server->m_thread = std::thread([&http] { http.listen_after_bind(); });
    return server;
}

StaticServer::~StaticServer() { Stop(); }

void StaticServer::Stop() {
    // True after a failed Start, which has no thread yet, and on a second call, so the destructor
    // may follow an explicit Stop.
    if (!m_thread.joinable()) return;
    // `listen_after_bind` returns only once the server stops, so the join must come second.
    m_server->stop();
    m_thread.join();
}

std::string StaticServer::Url() const {
    const std::string& host = m_options.host;
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(m_port) + "/";
}

// Runs on httplib's worker threads, and so does `onRequest`. The casts check nothing: the pointers
// must be the request and response that the route in Start passes.
void StaticServer::Handle(const void* requestPointer, void* responsePointer) {
    const auto& request = *static_cast<const httplib::Request*>(requestPointer);
    auto& response = *static_cast<httplib::Response*>(responsePointer);
    RequestRecord record{request.method, Engine::EscapeForLog(request.path, 300), 0, 0, {}};
    const ServedPath served = ResolveServedPath(m_options.root, request.path);
    if (served.status != 200) {
        response.status = served.status;
        record.status = served.status;
        record.reason = served.reason;
        if (m_options.onRequest) m_options.onRequest(record);
        return;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(served.file, ec);
    // Shared because the provider outlives this call and must be copyable, which a stream is not.
    auto in = std::make_shared<std::ifstream>(served.file, std::ios::binary);
    if (ec || !*in) {
        response.status = 404;
        record.status = 404;
        record.reason = "cannot be read";
        if (m_options.onRequest) m_options.onRequest(record);
        return;
    }
    const std::uint64_t rate = m_options.bytesPerSecond;
    response.set_content_provider(
        static_cast<std::size_t>(size), ContentType(served.file),
        [this, in, rate, started = std::chrono::steady_clock::now(), sent = std::uint64_t{0}](
            std::size_t offset, std::size_t length, httplib::DataSink& sink) mutable {
            std::vector<char> buffer(std::min(length, kChunkBytes));
            // A read that came up short leaves the fail bit set, and `seekg` would then do
            // nothing.
            in->clear();
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::size_t got = static_cast<std::size_t>(in->gcount());
            // Nothing read means the file has shrunk since its size was taken; returning false
            // ends the response instead of asking for the same bytes again.
            if (got == 0 || !sink.write(buffer.data(), got)) return false;
            sent += got;
            m_bytesSent += got;
            // Held to the rate: the response may not run ahead of the time its bytes would take.
            if (rate > 0)
                std::this_thread::sleep_until(started + std::chrono::duration<double>(static_cast<double>(sent) /
                                                                                    static_cast<double>(rate)));
            return true;
        });
    if (request.method == "GET") ++m_filesSent;
    record.status = 200;
    // The size of the file, not a count of bytes sent: the body has not gone out yet. HEAD
    // requests reach this handler too and carry no body, hence 0.
    record.bytes = request.method == "GET" ? size : 0;
    if (m_options.onRequest) m_options.onRequest(record);
}

}  // namespace Vela::App::Serve
