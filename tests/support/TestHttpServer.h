#pragma once
// A real HTTP server on 127.0.0.1 for the tests of every module: it serves a folder on a port the
// system picks, injects faults per path, and counts the requests it gets per path.
//
//   Vela::Testing::TempFolder root;                 // files to serve
//   Vela::Testing::TestHttpServer server(root.Path());
//   server.SetFault("/a.bin", Fault::Status(404));
//   Download(server.Url("a.bin"));
//   EXPECT_EQ(server.RequestCount("/a.bin"), 1);
//
// Paths are the URL path with its leading "/" and without the query. A path with a fault answers
// with the fault; any other GET serves the file under the root (404 when there is none; ".." is
// never served). A POST to a path without a fault or handler echoes its body. Every request counts,
// faulted or not. Each connection serves one request (the answer says "Connection: close"), so a
// stopped server is not kept waiting by idle clients.
//
// Faults that hold a connection open (stall, hold, trickle) end as soon as the server stops, so a
// test that ends with a stalled client never waits on it. The destructor stops the server.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vela::Testing {

// What a request looked like, for assertions.
struct RequestInfo {
    std::string method;   // "GET", "POST", ...
    std::string path;     // without the query
    std::string query;    // raw, without "?"
    std::string version;  // "HTTP/1.1", "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (compared without case), or empty.
    std::string Header(std::string_view name) const;
};

// A made-up answer of a custom handler.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Fault {
    enum class Kind {
        Status,        // answers `status` with a short text body
        Redirects,     // `count` redirections (302) in a chain, the last one to `target`
        ResetMidBody,  // sends the headers and half the body, then resets the connection
        Stall,         // sends the headers (with the full length), then nothing until the server stops
        ShortBody,     // announces the full length, sends half, then closes the connection cleanly
        Body,          // serves `body` instead of the file (a wrong size, other content)
        Trickle,       // sends the body `bytesPerStep` at a time with `interval` between steps
        Hold,          // sends nothing until `Release(path)` (or the server stops), then serves normally
    };
    Kind kind = Kind::Status;
    int status = 404;
    int count = 0;
    std::string target;
    std::string body;
    std::size_t bytesPerStep = 1;
    std::chrono::milliseconds interval{10};

    static Fault Status(int status);
    // `count` >= 1; `target` is a path of this server ("/b.bin") or a whole URL.
    static Fault Redirects(int count, std::string target);
    static Fault ResetMidBody();
    static Fault Stall();
    static Fault ShortBody();
    static Fault Body(std::string body);
    static Fault Trickle(std::size_t bytesPerStep, std::chrono::milliseconds interval);
    static Fault Hold();
};

class TestHttpServer {
public:
    using Handler = std::function<Reply(const RequestInfo&)>;

    // Starts serving `root` at once; throws when it cannot listen.
    explicit TestHttpServer(std::filesystem::path root);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>/" followed by `path` (with or without its leading "/").
    std::string Url(std::string_view path = "") const;
    const std::filesystem::path& Root() const;

    void SetFault(std::string path, Fault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();
    // Lets a held request of `path` go on (and later ones pass at once).
    void Release(const std::string& path);
    // Answers every request of `path` (any method) with `handler`; for game-service style tests.
    void SetHandler(std::string path, Handler handler);

    // Requests received so far.
    int RequestCount(const std::string& path) const;
    int TotalRequests() const;
    std::optional<RequestInfo> LastRequest(const std::string& path) const;
    void ResetCounts();

    // Blocks until at least `count` requests of `path` arrived, or `timeout` passed; true when
    // they did. For tests that must know the server has a request in hand.
    bool WaitForRequests(const std::string& path, int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // Stops listening and ends held connections; idempotent. The destructor calls it.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace Vela::Testing
