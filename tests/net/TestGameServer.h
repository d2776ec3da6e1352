#pragma once
// A game server for the connection's tests, on 127.0.0.1 with a free port: each accepted client
// is handed to a behaviour on a thread of its own. Behaviours here play a well-behaved server
// (echo, heartbeat answers) and hostile ones (cut frames, lying lengths, resets, never reading).
// Stopping the server shuts every client socket down, which ends blocked behaviours.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Vela::Testing {

struct WireFrame {
    std::int32_t msgId = 0;
    std::uint16_t protoId = 0;
    std::vector<std::uint8_t> body;
};

// One frame's bytes: length (6 + body), msgId, protoId, body.
std::vector<std::uint8_t> EncodeFrame(std::uint16_t protoId, std::int32_t msgId, std::span<const std::uint8_t> body);
std::vector<std::uint8_t> EncodeFrame(std::uint16_t protoId, std::int32_t msgId, std::string_view body);
// Just a length field.
std::vector<std::uint8_t> LengthField(std::uint32_t length);

class TestGameServer {
public:
    using Behaviour = std::function<void(int fd, TestGameServer& server)>;

    explicit TestGameServer(Behaviour behaviour);
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    int Port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }
    bool Stopping() const { return m_stopping.load(); }
    // Waits until the server stops; true when it did within `ms`.
    bool SleepUnlessStopped(int ms);

    // Frames received by `Echo`/`Collect` behaviours, in order.
    std::vector<WireFrame> Received() const;
    std::size_t ReceivedCount() const;
    void Record(WireFrame frame);

    // Blocking helpers for behaviours; false once the peer or the server has gone.
    static bool SendAll(int fd, std::span<const std::uint8_t> bytes);
    static bool ReadFrame(int fd, WireFrame& frame);

    // Reads frames and records them; answers heartbeats (7) with an empty frame of msgId 2 and
    // echoes every other frame with msgId 3 when `echo`.
    static Behaviour Collect(bool echo);
    // Sends `bytes` cut into pieces at `cuts` (offsets), flushing each, then keeps the connection
    // open (or closes it, or resets it).
    enum class Then { StayOpen, Close, Reset };
    static Behaviour SendPieces(std::vector<std::uint8_t> bytes, std::vector<std::size_t> cuts, Then then);
    // Accepts and never reads or writes.
    static Behaviour Silent();

private:
    void AcceptLoop();

    Behaviour m_behaviour;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptThread;
    // Guards `m_clients`, `m_clientFds`, `m_received`; `m_stopped` signals the stop.
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<std::thread> m_clients;
    std::vector<int> m_clientFds;
    std::vector<WireFrame> m_received;
};

// Calls `step` (a frame of the client) until `done` holds or `seconds` pass; whether it held.
bool RunUntil(const std::function<bool()>& done, const std::function<void()>& step = {}, double seconds = 20);

}  // namespace Vela::Testing
