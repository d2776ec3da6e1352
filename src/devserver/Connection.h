#pragma once
// One client of the game server: its socket, the frames it is sending, the bytes waiting to be
// written to it, a flood in progress and its login. Owned and driven by GameServer on its one
// thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Frame.h"

namespace Vela::DevServer {

struct PlayerSession {
    bool loggedIn = false;
    std::string name;
    std::int64_t roleId = 0;
};

class Connection {
public:
    // `dirty` collects the ids of connections that got output since the server last wrote.
    Connection(std::uint64_t id, int fd, std::string peer, std::size_t maxFrameLength,
               std::size_t maxOutputBytes, std::vector<std::uint64_t>& dirty);
    ~Connection();  // closes the socket
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::uint64_t Id() const { return m_id; }
    int Fd() const { return m_fd; }
    const std::string& Peer() const { return m_peer; }  // "address:port", for log lines
    FrameReader& Reader() { return m_reader; }
    PlayerSession& Session() { return m_session; }

    // Queues a frame. A client that lets more than the output bound wait (it stopped reading) is
    // marked to be dropped instead, and the frame is not kept.
    void Send(std::uint16_t protoId, std::int32_t msgId, std::string_view body);

    // Bytes waiting to be written, and how many of them the socket took.
    std::string_view PendingOutput() const { return std::string_view(m_output).substr(m_outputOffset); }
    void Written(std::size_t count);

    // Floods `count` frames with `size`-byte bodies, made as the client reads them.
    void StartFlood(std::uint32_t count, std::uint32_t size);
    bool Flooding() const { return m_floodActive; }
    // Makes flood frames while fewer than `lowWater` bytes wait; ends the flood with its end frame.
    void RefillFlood(std::size_t lowWater);

    void Drop(std::string reason);
    bool Dropping() const { return m_dropping; }
    const std::string& DropReason() const { return m_dropReason; }

    bool WantsWrite() const { return !PendingOutput().empty() || m_floodActive; }
    bool& WatchingWrite() { return m_watchingWrite; }
    bool& Queued() { return m_queued; }

private:
    void Append(std::uint16_t protoId, std::int32_t msgId, std::string_view body);

    std::uint64_t m_id;
    int m_fd;
    std::string m_peer;
    FrameReader m_reader;
    std::size_t m_maxOutputBytes;
    std::vector<std::uint64_t>& m_dirty;
    std::string m_output;
    std::size_t m_outputOffset = 0;
    PlayerSession m_session;

    bool m_floodActive = false;
    std::uint32_t m_floodLeft = 0;
    std::uint32_t m_floodCount = 0;
    std::uint32_t m_floodIndex = 0;
    std::string m_floodBody;

    bool m_dropping = false;
    std::string m_dropReason;
    bool m_watchingWrite = false;
    bool m_queued = false;
};

}  // namespace Vela::DevServer
