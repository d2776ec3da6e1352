/*
 * Runs the shared side of one socket connection: a bounded queue of outgoing chunks, and waits
 * that a stop can interrupt. Enqueue adds chunks and their byte count, TakeNext hands them out in
 * order, and Written gives the bytes back once they are sent. Stop sets a flag that ends
 * condition-variable waits through m_wake and poll waits through an eventfd.
 */
#include "net/SocketSession.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"

namespace Core::Net {

SocketSession::SocketSession(int fd, const NetLimits& limits)
    : assembler(limits.maxFrameBytes), m_fd(fd), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_limits(limits) {}

SocketSession::~SocketSession() {
    if (m_fd >= 0) close(m_fd);
    if (m_wakeFd >= 0) close(m_wakeFd);
}

void SocketSession::MarkConnected() {
    std::lock_guard lock(m_mutex);
    m_connected = true;
}

void SocketSession::Stop() {
    bool connected;
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so that a thread between testing its wait condition and
        // going to sleep cannot miss the notification. The exchange lets just the first call do
        // the work.
        if (m_stopped.exchange(true)) return;
        connected = m_connected;
        m_chunks.clear();
        m_pendingBytes = 0;
    }
    m_wake.notify_all();
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        // Nothing here reads the eventfd back, so it stays readable and ends later polls too.
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
    // ENOTCONN means the connection is already gone, which is no error when stopping.
    if (connected && shutdown(m_fd, SHUT_RDWR) != 0 && errno != ENOTCONN)
        Vela::Engine::Log::Error(std::string("ClientSocket: shutting the socket down failed: ") + std::strerror(errno));
}

bool SocketSession::SleepFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, wait, [this] { return m_stopped.load(); });
}

int SocketSession::Wait(short events, int timeoutMs) {
    if (m_stopped) return -1;
    pollfd fds[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
    const int n = poll(fds, 2, timeoutMs);
    if (m_stopped) return -1;
    // An interrupted poll is reported as a time-out, so the caller is expected to wait again.
    if (n < 0) return errno == EINTR ? 0 : events;
    if (n == 0) return 0;
    return fds[0].revents ? fds[0].revents : 0;
}

bool SocketSession::Enqueue(std::initializer_list<Chunk> chunks, std::atomic<std::int64_t>* sentAt, std::int64_t now) {
    {
        std::lock_guard lock(m_mutex);
        // A stopped session drops the chunks but returns true, because false is reserved for a
        // full queue.
        if (m_stopped) return true;
        std::int64_t bytes = 0;
        for (const Chunk& chunk : chunks) bytes += static_cast<std::int64_t>(chunk.bytes->size());
        // The chunks go in together or not at all. With a bound of 100 and 90 bytes waiting, 10
        // more fit and 11 are refused.
        if (m_pendingBytes + bytes > m_limits.sendQueueBytes) return false;
        m_pendingBytes += bytes;
        for (const Chunk& chunk : chunks) m_chunks.push_back(chunk);
        if (sentAt) sentAt->store(now);
    }
    m_wake.notify_all();
    return true;
}

bool SocketSession::TakeNext(Chunk& chunk) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopped.load() || !m_chunks.empty(); });
    if (m_stopped) return false;
    // The chunk's bytes stay in m_pendingBytes until Written is called, so the bound also covers
    // the chunk being written.
    chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    return true;
}

void SocketSession::Written(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_pendingBytes -= static_cast<std::int64_t>(bytes);
    // Stop zeroes the count while the writer may still hold a chunk, whose later Written would
    // otherwise make it negative.
    if (m_pendingBytes < 0) m_pendingBytes = 0;
}

}  // namespace Core::Net
