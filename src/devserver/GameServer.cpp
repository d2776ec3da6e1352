/*
 * Runs a single-threaded epoll loop that accepts TCP clients, feeds their bytes to the frame
 * reader and writes out what the rules queue. Listen has to succeed before Serve, which waits on
 * the epoll set that Listen makes. Each pass first handles a batch of events and then calls
 * FlushDirty, which sends queued output and erases dropped clients. Until that point a dropped
 * client stays in m_clients and is skipped, so references held during the batch stay valid.
 */
#include "devserver/GameServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devserver/Connection.h"
#include "devserver/Protocol.h"
#include "engine/core/LogText.h"

namespace Vela::DevServer {

namespace {

// These tags share the epoll data field with client ids, which is why m_nextId starts at 2.
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kStopTag = 1;
// With the 16 reads per wake-up, one client can hand over at most 1 MiB before the others get
// their turn.
constexpr std::size_t kReadChunk = 64 * 1024;
// Per wake-up, so that one busy client does not starve the others.
constexpr int kReadsPerWake = 16;
constexpr std::size_t kWritePerWake = 8 * 1024 * 1024;
// A flood keeps this much waiting for the socket, no more.
constexpr std::size_t kFloodLowWater = 256 * 1024;

// A flood holds at most a quarter of the output bound waiting and a frame of another quarter, so
// the answers a flooded client asks for meanwhile still fit.
std::size_t FloodLowWater(const ServerOptions& options) {
    // With the default bound of 8 MiB a quarter is 2 MiB, so 256 KiB wins; with a bound of 400 KiB
    // the result is 100 KiB.
    return std::min(kFloodLowWater, options.maxOutputBytes / 4);
}

std::size_t MaxFloodBodySize(const ServerOptions& options) {
    // A flood body must also fit a frame the client would accept under the same bound, so the 6
    // header bytes are taken off. maxFrameLength has to be at least 6 for that subtraction. With
    // the defaults the quarter of the output, 2 MiB, is smaller than the frame limit of 16777210.
    return std::min({std::size_t(Protocol::kMaxFloodBodySize), options.maxFrameLength - kHeaderSize,
                     options.maxOutputBytes / 4});
}

void LogLine(const std::string& line) {
    std::fprintf(stderr, "devserver: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string PeerText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

// The body size is computed from m_options, which works because m_options is declared before
// m_rules. The visitor captures this, so the server must stay at one address; copying is deleted
// in the class.
GameServer::GameServer(ServerOptions options, const ConfirmedLogins& logins)
    : m_options(std::move(options)),
      m_rules(logins, MaxFloodBodySize(m_options), [this](const std::function<void(Connection&)>& visit) {
          // Nothing is erased from m_clients during this walk: a visited client may be marked for
          // dropping, but erasing waits for FlushDirty.
          for (auto& [id, client] : m_clients)
              if (!client->Dropping()) visit(*client);
      }) {}

GameServer::~GameServer() {
    // Connections refer to m_dirty, which is declared after m_clients and would be destroyed
    // before it, so they are ended here while it still exists.
    m_clients.clear();
    if (m_listenFd >= 0) ::close(m_listenFd);
    if (m_epollFd >= 0) ::close(m_epollFd);
}

Engine::Status GameServer::Listen() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.port);
    // Text that is not a dotted IPv4 address is looked up as a host name, limited to IPv4, and the
    // first result is used.
    if (::inet_pton(AF_INET, m_options.host.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(m_options.host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return Engine::Failure{"cannot resolve host " + Engine::QuotedForLog(m_options.host) +
                                   " to an IPv4 address"};
        // Only the address is copied, which keeps the family and port set above.
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return Engine::Failure{std::string("cannot make a socket: ") + std::strerror(errno)};
    // SO_REUSEADDR lets a restarted server bind its port again while old connections are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, SOMAXCONN) != 0)
        return Engine::Failure{"cannot listen on " + Engine::EscapeForLog(m_options.host) + ":" +
                               std::to_string(m_options.port) + ": " + std::strerror(errno)};
    // With port 0 the system has just picked the port, so the real one is read back from the
    // socket.
    socklen_t size = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    const std::string peer = PeerText(address);
    m_address = peer.substr(0, peer.rfind(':'));

    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0)
        return Engine::Failure{std::string("cannot make an epoll set: ") + std::strerror(errno)};
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenTag;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &event);
    return {};
}

Engine::Status GameServer::Serve(int stopFd) {
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.u64 = kStopTag;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, stopFd, &stop) != 0)
        return Engine::Failure{std::string("cannot watch the stop signal: ") + std::strerror(errno)};
    epoll_event events[256];
    bool running = true;
    while (running) {
        // The set is level-triggered: whatever is left unread, unwritten or beyond 256 events is
        // reported again by the next wait. The read and write limits per wake-up depend on this.
        const int count = ::epoll_wait(m_epollFd, events, 256, -1);
        if (count < 0) {
            // A signal handler interrupting the wait is no failure.
            if (errno == EINTR) continue;
            return Engine::Failure{std::string("epoll_wait failed: ") + std::strerror(errno)};
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kStopTag) {
                // The rest of the batch and one last flush still run before the loop ends.
                running = false;
                continue;
            }
            if (tag == kListenTag) {
                AcceptAll();
                continue;
            }
            auto found = m_clients.find(tag);
            // A client may have been dropped earlier in this batch, for example when a broadcast
            // took it past its output bound.
            if (found == m_clients.end() || found->second->Dropping()) continue;
            Connection& client = *found->second;
            // Hang-ups and errors also go to the read path, where recv tells whether the peer
            // closed or the socket failed.
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(client);
            if ((events[i].events & EPOLLOUT) && !client.Dropping()) WriteTo(client);
        }
        FlushDirty();
    }
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, stopFd, nullptr);
    m_clients.clear();
    return {};
}

void GameServer::AcceptAll() {
    for (;;) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        const int fd =
            ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Normally this is EAGAIN, meaning the queue of waiting clients is empty.
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // The listening socket would stay readable and spin the loop: it is not watched
                // until a client leaves.
                LogLine(std::string("cannot take more clients: ") + std::strerror(errno));
                PauseAccepting(true);
            }
            return;
        }
        // A client above the bound is accepted and closed at once; left in the queue, it would
        // keep the listening socket readable. Dropped clients count until FlushDirty erases them.
        if (m_clients.size() >= m_options.maxClients) {
            LogLine("refused " + PeerText(address) + ": " + std::to_string(m_clients.size()) +
                    " clients are connected, the bound");
            ::close(fd);
            continue;
        }
        // Nagle's algorithm is switched off so that small answers are not held back waiting for an
        // acknowledgement.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Ids are counted up and not reused, unlike descriptors, so an old id in the dirty list
        // cannot reach a newer client.
        const std::uint64_t id = m_nextId++;
        auto client = std::make_unique<Connection>(id, fd, PeerText(address), m_options.maxFrameLength,
                                                   m_options.maxOutputBytes, m_dirty);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event) != 0) continue;  // closed by the destructor
        m_clients.emplace(id, std::move(client));
    }
}

void GameServer::ReadFrom(Connection& client) {
    char buffer[kReadChunk];
    for (int pass = 0; pass < kReadsPerWake && !client.Dropping(); ++pass) {
        const ssize_t got = ::recv(client.Fd(), buffer, sizeof buffer, 0);
        if (got == 0) {
            // An empty reason makes Close leave the log alone.
            client.Drop({});  // the client closed: nothing to report
            return;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            client.Drop({});
            return;
        }
        const bool ok = client.Reader().Feed(std::string_view(buffer, static_cast<std::size_t>(got)),
                                             [&](const Frame& frame) {
                                                 m_rules.Handle(client, frame);
                                                 // Handling a frame can drop this client, and
                                                 // returning false then keeps the frames behind it
                                                 // from being handled.
                                                 return !client.Dropping();
                                             });
        if (!ok) {
            client.Drop(client.Reader().Error());
            return;
        }
        // A short read means the socket held no more, which saves a recv that would only return
        // EAGAIN.
        if (static_cast<std::size_t>(got) < sizeof buffer) return;
    }
}

void GameServer::WriteTo(Connection& client) {
    std::size_t written = 0;
    while (written < kWritePerWake) {
        // Flood frames are topped up before each send, so a running flood goes on until the socket
        // is full or the 8 MiB share is used up.
        client.RefillFlood(FloodLowWater(m_options));
        const std::string_view pending = client.PendingOutput();
        if (pending.empty()) break;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would
        // end the process by default.
        const ssize_t sent = ::send(client.Fd(), pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) client.Drop({});
            break;
        }
        client.Written(static_cast<std::size_t>(sent));
        written += static_cast<std::size_t>(sent);
        if (static_cast<std::size_t>(sent) < pending.size()) break;  // the socket is full
    }
    if (!client.Dropping()) WatchWrite(client);
}

void GameServer::WatchWrite(Connection& client) {
    const bool want = client.WantsWrite();
    // The connection remembers what epoll was last told, so a system call is made only on a
    // change. Watching a writable socket with nothing to send would wake the loop without pause.
    if (want == client.WatchingWrite()) return;
    epoll_event event{};
    event.events = EPOLLIN | (want ? EPOLLOUT : 0u);
    // EPOLL_CTL_MOD replaces the whole event, so the id has to be given again.
    event.data.u64 = client.Id();
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, client.Fd(), &event);
    client.WatchingWrite() = want;
}

// Writes what the pass queued at once (most answers fit the socket, and no wake-up is spent on
// them), then closes the clients marked to go.
void GameServer::FlushDirty() {
    std::vector<std::uint64_t> dirty;
    // Connections append to m_dirty, so the list is swapped out first and the loop walks one that
    // cannot grow under it.
    dirty.swap(m_dirty);
    for (std::uint64_t id : dirty) {
        auto found = m_clients.find(id);
        if (found == m_clients.end()) continue;
        Connection& client = *found->second;
        // Still marked queued while writing, so that flood frames made now do not queue it again.
        if (!client.Dropping()) WriteTo(client);
        // From here on, new output can put the client on the list again.
        client.Queued() = false;
        // Close destroys the connection, so the reference must not be used after this.
        if (client.Dropping()) Close(id);
    }
}

void GameServer::Close(std::uint64_t id) {
    auto found = m_clients.find(id);
    if (found == m_clients.end()) return;
    Connection& client = *found->second;
    if (!client.DropReason().empty()) LogLine("dropped " + client.Peer() + ": " + client.DropReason());
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, client.Fd(), nullptr);
    m_clients.erase(found);
    // The client that left has freed a descriptor, so accepting can go on; those still waiting
    // make the listening socket readable at the next wait.
    if (m_acceptPaused) PauseAccepting(false);
}

void GameServer::PauseAccepting(bool pause) {
    epoll_event event{};
    // With an empty event mask the socket stays registered, so resuming is just another
    // EPOLL_CTL_MOD.
    event.events = pause ? 0u : EPOLLIN;
    event.data.u64 = kListenTag;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, m_listenFd, &event);
    m_acceptPaused = pause;
}

}  // namespace Vela::DevServer
