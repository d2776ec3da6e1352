#pragma once
// One connection (or connection attempt) of the client socket: the socket, a way to wake its
// threads, and the frames waiting to be written. Its threads each hold it; the socket is closed
// when the last of them lets go, so no thread ever uses a number the system has handed out again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/FrameCodec.h"
#include "net/NetLimits.h"

namespace Core::Net {

class SocketSession {
public:
    struct Chunk {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        // The prefix of the error text when writing it fails.
        const char* prefix = "SendCallback: ";
    };

    // Takes ownership of `fd`, a non-blocking TCP socket.
    SocketSession(int fd, const NetLimits& limits);
    ~SocketSession();
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    int Fd() const { return m_fd; }
    const NetLimits& Limits() const { return m_limits; }

    // Ends the session's threads' waits; shuts the socket down once it has connected. Any thread.
    void Stop();
    bool Stopped() const { return m_stopped.load(); }
    void MarkConnected();

    // Sleeps up to `wait`; true when stopped meanwhile (or before).
    bool SleepFor(std::chrono::milliseconds wait);
    // Waits up to `timeoutMs` for `events` on the socket: the events seen, 0 on time-out, -1 when
    // stopped. A failing wait counts as readiness: the next socket call reports the error.
    int Wait(short events, int timeoutMs);

    // Queues frames for the writer; false (nothing queued) when the bytes waiting would pass the
    // bound. `sentAt`, when given, is set to `now` under the same lock, before the writer can
    // take the frames.
    bool Enqueue(std::initializer_list<Chunk> chunks, std::atomic<std::int64_t>* sentAt = nullptr,
                 std::int64_t now = 0);
    // The next frame to write; false once stopped.
    bool TakeNext(Chunk& chunk);
    void Written(std::size_t bytes);

    // Used by the receive thread only.
    FrameAssembler assembler;

private:
    int m_fd;
    int m_wakeFd;
    NetLimits m_limits;
    std::atomic<bool> m_stopped{false};
    // Guards `m_connected`, `m_chunks` and `m_pendingBytes`; `m_wake` signals them and the stop.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_connected = false;
    std::deque<Chunk> m_chunks;
    std::int64_t m_pendingBytes = 0;
};

}  // namespace Core::Net
