/*
 * Listens on loopback, runs a behaviour on its own thread for each registered client, and encodes
 * and decodes the frames they exchange. The accept thread stores each client's descriptor and
 * thread under m_mutex, and behaviours add received frames through Record under the same lock. The
 * behaviours here leave their descriptor open: the destructor wakes the waiting threads, joins the
 * accept thread, then the client threads, and closes the descriptors last. RunUntil drives the
 * client side on its caller's thread.
 */
#include "TestGameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace Vela::Testing {
namespace {

// High byte first: 0x00000106 becomes 0, 0, 1, 6. The shift is signed so that the loop can end at
// -8.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// recv may return fewer bytes than asked, so it loops; 0 means the peer closed and a negative
// value an error. Size 0 succeeds without a recv, which ReadFrame needs for empty bodies.
bool ReadExactly(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = recv(fd, out + at, size - at, 0);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeFrame(std::uint16_t protoId, std::int32_t msgId, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> out;
    // The length counts msgId (4) and protoId (2) but not itself: a 2-byte body gives 8, and 12
    // bytes in all.
    Put32(out, static_cast<std::uint32_t>(body.size() + 6));
    Put32(out, static_cast<std::uint32_t>(msgId));
    out.push_back(static_cast<std::uint8_t>(protoId >> 8));
    out.push_back(static_cast<std::uint8_t>(protoId));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> EncodeFrame(std::uint16_t protoId, std::int32_t msgId, std::string_view body) {
    return EncodeFrame(protoId, msgId,
                       std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

std::vector<std::uint8_t> LengthField(std::uint32_t length) {
    std::vector<std::uint8_t> out;
    Put32(out, length);
    return out;
}

TestGameServer::TestGameServer(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 16) != 0 || getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, so a throw above leaves no thread to join; clients that connect before it runs
    // wait in the listen backlog.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TestGameServer::~TestGameServer() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that AcceptLoop either registers a client in time for the
        // shutdown below or sees the flag and closes it, and no sleeper misses the notify.
        m_stopping = true;
        for (int fd : m_clientFds) shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    shutdown(m_listenFd, SHUT_RDWR);
    m_acceptThread.join();
    // The accept thread is joined first, so m_clients can't grow during this loop; descriptors are
    // closed after it, so no number is reused while a behaviour still holds it.
    for (auto& client : m_clients) client.join();
    for (int fd : m_clientFds) close(fd);
    close(m_listenFd);
}

void TestGameServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_stopping again even when nobody connects.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            close(fd);
            break;
        }
        ++m_accepted;
        m_clientFds.push_back(fd);
        m_clients.emplace_back([this, fd] { m_behaviour(fd, *this); });
    }
}

bool TestGameServer::SleepUnlessStopped(int ms) {
    std::unique_lock lock(m_mutex);
    return m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

std::vector<WireFrame> TestGameServer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t TestGameServer::ReceivedCount() const {
    std::lock_guard lock(m_mutex);
    return m_received.size();
}

void TestGameServer::Record(WireFrame frame) {
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(frame));
}

bool TestGameServer::SendAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE,
        // which by default would end the test process.
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool TestGameServer::ReadFrame(int fd, WireFrame& frame) {
    std::uint8_t head[10];
    if (!ReadExactly(fd, head, sizeof head)) return false;
    const std::uint32_t length = (std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                                 (std::uint32_t(head[2]) << 8) | head[3];
    // Below 6, length - 6 would wrap round to a huge size; the upper limit of 64 MiB caps the
    // allocation. Exactly 6 is a frame with an empty body.
    if (length < 6 || length > (64u << 20)) return false;
    frame.msgId = static_cast<std::int32_t>((std::uint32_t(head[4]) << 24) | (std::uint32_t(head[5]) << 16) |
                                            (std::uint32_t(head[6]) << 8) | head[7]);
    frame.protoId = static_cast<std::uint16_t>((head[8] << 8) | head[9]);
    frame.body.resize(length - 6);
    return ReadExactly(fd, frame.body.data(), frame.body.size());
}

TestGameServer::Behaviour TestGameServer::Collect(bool echo) {
    return [echo](int fd, TestGameServer& server) {
        WireFrame frame;
        while (ReadFrame(fd, frame)) {
            // Recorded before the answer goes out, so a client holding the answer can already find
            // its frame in Received.
            server.Record(frame);
            if (!echo) continue;
            const bool ok = frame.protoId == 7 ? SendAll(fd, EncodeFrame(7, 2, std::string_view()))
                                               : SendAll(fd, EncodeFrame(frame.protoId, 3, frame.body));
            if (!ok) break;
        }
    };
}

TestGameServer::Behaviour TestGameServer::SendPieces(std::vector<std::uint8_t> bytes, std::vector<std::size_t> cuts,
                                                     Then then) {
    return [bytes = std::move(bytes), cuts = std::move(cuts), then](int fd, TestGameServer& server) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        ends.push_back(bytes.size());
        // With 10 bytes and cuts 4, 4, 12 the ends are 4, 4, 12, 10: bytes 0-3 go out, the
        // repeated 4 and the 12 past the end are skipped, then bytes 4-9 follow.
        for (std::size_t end : ends) {
            if (end <= from || end > bytes.size()) continue;
            if (!SendAll(fd, std::span(bytes).subspan(from, end - from))) return;
            from = end;
            // Apart in time, so the client sees them in separate reads.
            if (server.SleepUnlessStopped(2)) return;
        }
        if (then == Then::Reset) {
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            shutdown(fd, SHUT_RDWR);
            return;
        }
        if (then == Then::Close) {
            shutdown(fd, SHUT_WR);
            return;
        }
        while (!server.SleepUnlessStopped(1000)) {
        }
    };
}

TestGameServer::Behaviour TestGameServer::Silent() {
    return [](int, TestGameServer& server) {
        while (!server.SleepUnlessStopped(1000)) {
        }
    };
}

bool RunUntil(const std::function<bool()>& done, const std::function<void()>& step, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more try after the deadline, so a condition that came true during the last sleep still
    // counts.
    if (step) step();
    return done();
}

}  // namespace Vela::Testing
