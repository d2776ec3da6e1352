/*
 * An in-process HTTP server for tests that serves a folder and can misbehave on request, path by
 * path. The library calls State::Serve on its own threads; it records the request, applies a fault
 * or handler set for the path, and otherwise answers with the file or, for POST, an echo. The test
 * thread and the server threads share the tables in State under one mutex, and one condition
 * variable wakes both held connections and WaitForRequests. Stop must first set `stopping` so that
 * blocked responses give up before the server thread is joined.
 */
#include "support/TestHttpServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// The server library is a prebuilt shared object without ThreadSanitizer instrumentation: the
// atomics it synchronises its threads with are invisible, so the memory calls it makes through
// intercepted functions look like races. Only reports from those calls are dropped; races in
// instrumented code (the handlers here included) are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace Vela::Testing {
namespace {

// The four-iterator form of equal returns false for names of different lengths. The casts are
// needed because tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Other address families give -1, which matches no real port.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Resets the server's connection to the client at `peerPort`: the socket is swapped for a fresh
// unconnected one under the same descriptor (so the server library later closes that one), and
// the real socket, closed with a zero linger time, sends a reset instead of an orderly close.
void ResetConnection(int serverPort, int peerPort) {
    const int limit = static_cast<int>(std::min<long>(sysconf(_SC_OPEN_MAX), 65536));
    // The library does not hand out its descriptor, so the process's open ones are searched, past
    // the three standard streams.
    for (int fd = 3; fd < limit; ++fd) {
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // This call fails for descriptors that are not open sockets, and the next one for
        // listening or unconnected sockets; both kinds are skipped.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        // A client in the same process has a socket with these two ports the other way round, so
        // checking local and peer separately picks the server's end.
        if (PortOf(local) != serverPort || PortOf(peer) != peerPort) continue;
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        const int stand_in = socket(AF_INET, SOCK_STREAM, 0);
        if (stand_in < 0) return;
        // dup2 closes the real socket as it replaces it, and that close sends the reset. The
        // linger option must therefore be set before.
        dup2(stand_in, fd);
        close(stand_in);
        return;
    }
}

// The file under `root` for a URL path, or nothing when the path leaves the root or names none.
std::optional<std::string> ReadServedFile(const std::filesystem::path& root, std::string_view path) {
    // The path is rebuilt from single parts: "/a//./b" becomes root/a/b. Appending it whole would
    // not do, since an absolute path replaces the root in operator/=.
    std::filesystem::path file = root;
    std::stringstream parts{std::string(path)};
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        file /= part;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Catches a failed open. An empty file sets the fail state on `bytes` rather than on `in`, so
    // it is returned as an empty string and not as missing.
    if (!in && !in.eof()) return std::nullopt;
    return bytes.str();
}

}  // namespace

// The first header with the name wins, and an absent one gives an empty string, so a caller cannot
// tell it from a header with an empty value.
std::string RequestInfo::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (SameName(key, name)) return value;
    return {};
}

Fault Fault::Status(int status) {
    Fault f;
    f.kind = Kind::Status;
    f.status = status;
    return f;
}
Fault Fault::Redirects(int count, std::string target) {
    Fault f;
    f.kind = Kind::Redirects;
    // At least one redirect is sent, even for a count of zero or less.
    f.count = std::max(1, count);
    f.target = std::move(target);
    return f;
}
Fault Fault::ResetMidBody() {
    Fault f;
    f.kind = Kind::ResetMidBody;
    return f;
}
Fault Fault::Stall() {
    Fault f;
    f.kind = Kind::Stall;
    return f;
}
Fault Fault::ShortBody() {
    Fault f;
    f.kind = Kind::ShortBody;
    return f;
}
Fault Fault::Body(std::string body) {
    Fault f;
    f.kind = Kind::Body;
    f.body = std::move(body);
    return f;
}
Fault Fault::Trickle(std::size_t bytesPerStep, std::chrono::milliseconds interval) {
    Fault f;
    f.kind = Kind::Trickle;
    // A step of zero bytes would never move the body forward, so the smallest step is one.
    f.bytesPerStep = std::max<std::size_t>(1, bytesPerStep);
    f.interval = interval;
    return f;
}
Fault Fault::Hold() {
    Fault f;
    f.kind = Kind::Hold;
    return f;
}

// The handlers and the server thread hold references to this object, so it must stay at one
// address and outlive the thread; the destructor's call to Stop ensures the latter.
struct TestHttpServer::State {
    std::filesystem::path root;
    httplib::Server server;
    std::thread thread;
    // Set before the thread starts and not changed afterwards, like `root`, so both are read
    // without the lock.
    int port = -1;

    // Guards everything below; `changed` wakes held connections and request waiters.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    // This table and the ones below are keyed by the request path with its leading "/" and without
    // the query.
    std::map<std::string, Fault> faults;
    std::map<std::string, Handler> handlers;
    // A released path stays here until SetFault is called for it again.
    std::set<std::string> released;
    std::map<std::string, int> counts;
    std::map<std::string, RequestInfo> last;
    int total = 0;

    void Serve(const httplib::Request& req, httplib::Response& res);
    void ServeBody(const httplib::Request& req, httplib::Response& res, std::string body, const Fault* fault);
    // Waits up to `duration` (forever when negative) for the server to stop; true when it did.
    bool WaitForStop(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        if (duration.count() < 0) {
            changed.wait(lock, [&] { return stopping; });
            return true;
        }
        // Returns the value of `stopping` at the end of the wait, so a plain timeout gives false.
        return changed.wait_for(lock, duration, [&] { return stopping; });
    }
};

TestHttpServer::TestHttpServer(std::filesystem::path root) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.root = std::move(root);
    // One request per connection: a reset aimed at a peer port then hits exactly the request that
    // asked for it.
    s.server.set_keep_alive_max_count(1);
    auto serve = [&s](const httplib::Request& req, httplib::Response& res) { s.Serve(req, res); };
    s.server.Get(".*", serve);
    s.server.Post(".*", serve);
    s.server.Put(".*", serve);
    s.server.Delete(".*", serve);
    s.port = s.server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists, so there is nothing to join when the constructor is left.
    if (s.port <= 0) throw std::runtime_error("the test HTTP server could not bind a port on 127.0.0.1");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // Connections queue from the bind on; `stop` needs the accept loop to have begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s.server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() {
    Stop();
}

// May be called more than once: after the first call the thread is no longer joinable and the
// second part is skipped. Port() and Url() keep their values afterwards.
void TestHttpServer::Stop() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        // Set under the mutex so that a waiter between its check and its sleep cannot miss the
        // change.
        s.stopping = true;
    }
    s.changed.notify_all();
    if (s.thread.joinable()) {
        s.server.stop();
        s.thread.join();
    }
}

int TestHttpServer::Port() const {
    return m_state->port;
}

// "/a" and "a" give the same URL.
std::string TestHttpServer::Url(std::string_view path) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    return "http://127.0.0.1:" + std::to_string(m_state->port) + "/" + std::string(path);
}

const std::filesystem::path& TestHttpServer::Root() const {
    return m_state->root;
}

void TestHttpServer::SetFault(std::string path, Fault fault) {
    std::lock_guard lock(m_state->mutex);
    // Forgets an earlier Release, so a Hold set again on the path really holds. The erase comes
    // before the path is moved from in the next statement.
    m_state->released.erase(path);
    m_state->faults[std::move(path)] = std::move(fault);
}

// Affects later requests. One already in progress works on its own copy of the fault, so a held
// connection keeps waiting until Release or Stop.
void TestHttpServer::ClearFault(const std::string& path) {
    std::lock_guard lock(m_state->mutex);
    m_state->faults.erase(path);
}

void TestHttpServer::ClearFaults() {
    std::lock_guard lock(m_state->mutex);
    m_state->faults.clear();
}

// Works for connections held now and for later ones: while the path stays in `released`, a Hold
// fault on it lets requests straight through.
void TestHttpServer::Release(const std::string& path) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released.insert(path);
    }
    m_state->changed.notify_all();
}

void TestHttpServer::SetHandler(std::string path, Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->handlers[std::move(path)] = std::move(handler);
}

// The path must be given as the server sees it, such as "/a"; a request for "/a?x=1" counts under
// "/a".
int TestHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->counts.find(path);
    return found == m_state->counts.end() ? 0 : found->second;
}

int TestHttpServer::TotalRequests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->total;
}

std::optional<RequestInfo> TestHttpServer::LastRequest(const std::string& path) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->last.find(path);
    if (found == m_state->last.end()) return std::nullopt;
    return found->second;
}

// Faults, handlers and released paths stay as they are.
void TestHttpServer::ResetCounts() {
    std::lock_guard lock(m_state->mutex);
    m_state->counts.clear();
    m_state->last.clear();
    m_state->total = 0;
}

// Returns false on timeout. A request counts on arrival, before its answer, so this can be used to
// wait until a connection is being held. A path never requested fails the test even for a count of
// zero.
bool TestHttpServer::WaitForRequests(const std::string& path, int count,
                                     std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, timeout, [&] {
        auto found = m_state->counts.find(path);
        return found != m_state->counts.end() && found->second >= count;
    });
}

// Precedence decides the answer: Hold, then Status and Redirects, then a handler, then the POST
// echo, then the body. A handler therefore overrides the faults that act on the body.
void TestHttpServer::State::Serve(const httplib::Request& req, httplib::Response& res) {
    RequestInfo info;
    info.method = req.method;
    info.path = req.path;
    info.version = req.version;
    info.body = req.body;
    for (const auto& [name, value] : req.headers) info.headers.emplace_back(name, value);
    const size_t mark = req.target.find('?');
    // "/a?x=1" gives the query "x=1", without the question mark and not decoded.
    if (mark != std::string::npos) info.query = req.target.substr(mark + 1);

    std::optional<Fault> fault;
    Handler handler;
    {
        // The fault and handler are copied out under the lock and used after it is released. A
        // handler may thus call back into the server's public methods without deadlock, and a slow
        // one does not block other requests.
        std::lock_guard lock(mutex);
        ++counts[req.path];
        ++total;
        last[req.path] = info;
        if (auto found = faults.find(req.path); found != faults.end()) fault = found->second;
        if (auto found = handlers.find(req.path); found != handlers.end()) handler = found->second;
    }
    changed.notify_all();

    if (fault && fault->kind == Fault::Kind::Hold) {
        std::unique_lock lock(mutex);
        // Waiting gives up the mutex, so other paths are still served and Release can get in.
        changed.wait(lock, [&] { return stopping || released.contains(req.path); });
        if (stopping) {
            res.status = 503;
            return;
        }
        // Once released, the request goes on as if no fault had been set.
        fault.reset();
    }
    if (fault && fault->kind == Fault::Kind::Status) {
        res.status = fault->status;
        res.set_content("status " + std::to_string(fault->status) + "\n", "text/plain");
        return;
    }
    if (fault && fault->kind == Fault::Kind::Redirects) {
        // The hop number in the query counts the redirects so far. With count 3 and target "/b",
        // "/a" leads to "/a?hop=1", then "/a?hop=2", then "/b": three redirects, all counted as
        // requests for "/a".
        const int hop = req.has_param("hop") ? std::atoi(req.get_param_value("hop").c_str()) : 0;
        std::string location;
        if (hop + 1 < fault->count)
            location = req.path + "?hop=" + std::to_string(hop + 1);
        else
            location = fault->target;
        // Paths are made absolute, while a target that is already a full URL is sent as given.
        if (location.starts_with('/')) location = "http://127.0.0.1:" + std::to_string(port) + location;
        res.set_redirect(location, 302);
        return;
    }
    if (handler) {
        Reply reply = handler(info);
        res.status = reply.status;
        for (auto& [name, value] : reply.headers) res.set_header(name, value);
        res.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    // A POST with a body fault skips the echo, so the fault applies to the served file or to the
    // fault's own body.
    if (req.method == "POST" && !fault) {
        res.set_content(req.body, "application/octet-stream");
        return;
    }
    std::optional<std::string> body;
    if (fault && fault->kind == Fault::Kind::Body)
        body = fault->body;
    else
        body = ReadServedFile(root, req.path);
    // A body fault other than Body needs a file to work on; without one the client gets this 404
    // instead.
    if (!body) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    // The pointer is to a local, so ServeBody copies what its later callbacks need.
    ServeBody(req, res, std::move(*body), fault ? &*fault : nullptr);
}

void TestHttpServer::State::ServeBody(const httplib::Request& req, httplib::Response& res, std::string body,
                                      const Fault* fault) {
    const Fault::Kind kind = fault ? fault->kind : Fault::Kind::Body;
    // A missing fault counts as Body, so past this point `fault` is not null. An empty body is
    // sent normally, as it has nothing to cut or slow down.
    if (kind == Fault::Kind::Body || body.empty()) {
        res.set_content(std::move(body), "application/octet-stream");
        return;
    }
    // The provider runs after this function has returned, so it shares ownership of the bytes and
    // captures copies rather than `req` or `fault`.
    auto bytes = std::make_shared<std::string>(std::move(body));
    const size_t length = bytes->size();
    const int peerPort = req.remote_port;
    const Fault copy = *fault;
    // The full length is announced up front, so a provider that returns false early leaves the
    // client short of what it was promised.
    res.set_content_provider(length, "application/octet-stream",
                             [this, bytes, copy, peerPort](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Rounds down: 5 bytes give 2, and a single byte gives none
                                 // before the cut.
                                 const size_t half = bytes->size() / 2;
                                 switch (copy.kind) {
                                     case Fault::Kind::ResetMidBody:
                                         sink.write(bytes->data(), half);
                                         ResetConnection(port, peerPort);
                                         return false;
                                     case Fault::Kind::ShortBody:
                                         sink.write(bytes->data(), half);
                                         return false;
                                     case Fault::Kind::Stall:
                                         // No body byte is written. The thread blocks here until
                                         // Stop, so a client leaves earlier only through its own
                                         // timeout.
                                         WaitForStop(std::chrono::milliseconds(-1));
                                         return false;
                                     case Fault::Kind::Trickle: {
                                         // The first step goes out at once and each later one
                                         // waits the interval. A 10-byte body in steps of 4 is
                                         // sent as 4, 4 and 2. The wait doubles as the stop check,
                                         // so Stop need not sit out the interval.
                                         if (offset > 0 && WaitForStop(copy.interval)) return false;
                                         const size_t step =
                                             std::min(copy.bytesPerStep, bytes->size() - offset);
                                         return sink.write(bytes->data() + offset, step);
                                     }
                                     // The remaining kinds were answered before a provider was set
                                     // up.
                                     default:
                                         return false;
                                 }
                             });
}

}  // namespace Vela::Testing
