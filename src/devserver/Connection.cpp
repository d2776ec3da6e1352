#include "devserver/Connection.h"

#include <unistd.h>

#include "devserver/Protocol.h"

namespace Vela::DevServer {

namespace {

void PutUint32(char* at, std::uint32_t value) {
    at[0] = static_cast<char>(value >> 24);
    at[1] = static_cast<char>(value >> 16);
    at[2] = static_cast<char>(value >> 8);
    at[3] = static_cast<char>(value);
}

}  // namespace

Connection::Connection(std::uint64_t id, int fd, std::string peer, std::size_t maxFrameLength,
                       std::size_t maxOutputBytes, std::vector<std::uint64_t>& dirty)
    : m_id(id),
      m_fd(fd),
      m_peer(std::move(peer)),
      m_reader(maxFrameLength),
      m_maxOutputBytes(maxOutputBytes),
      m_dirty(dirty) {}

Connection::~Connection() {
    ::close(m_fd);
}

void Connection::Send(std::uint16_t protoId, std::int32_t msgId, std::string_view body) {
    if (m_dropping) return;
    const std::size_t waiting = PendingOutput().size();
    if (waiting + kLengthFieldSize + kHeaderSize + body.size() > m_maxOutputBytes) {
        Drop("it does not read: " + std::to_string(waiting) + " bytes wait for it, the bound is " +
             std::to_string(m_maxOutputBytes));
        return;
    }
    Append(protoId, msgId, body);
}

void Connection::Append(std::uint16_t protoId, std::int32_t msgId, std::string_view body) {
    // Written bytes are dropped from the front once they are the larger part, so the buffer stays
    // near the bytes that wait without moving them on every write.
    if (m_outputOffset > 0 && m_outputOffset >= m_output.size() / 2) {
        m_output.erase(0, m_outputOffset);
        m_outputOffset = 0;
    }
    AppendFrame(m_output, msgId, protoId, body);
    if (!m_queued) {
        m_queued = true;
        m_dirty.push_back(m_id);
    }
}

void Connection::Written(std::size_t count) {
    m_outputOffset += count;
    if (m_outputOffset == m_output.size()) {
        m_output.clear();
        m_outputOffset = 0;
    }
}

void Connection::StartFlood(std::uint32_t count, std::uint32_t size) {
    m_floodActive = true;
    m_floodLeft = count;
    m_floodCount = count;
    m_floodIndex = 0;
    m_floodBody.assign(size, 'x');
    if (!m_queued) {
        m_queued = true;
        m_dirty.push_back(m_id);
    }
}

void Connection::RefillFlood(std::size_t lowWater) {
    if (!m_floodActive || m_dropping) return;
    while (m_floodLeft > 0 && PendingOutput().size() < lowWater) {
        // The frame's index leads the body (when it fits), so a reader can check order and loss.
        if (m_floodBody.size() >= 4) PutUint32(m_floodBody.data(), m_floodIndex);
        Append(Protocol::kFloodFrame, Protocol::kPushMsgId, m_floodBody);
        ++m_floodIndex;
        --m_floodLeft;
    }
    if (m_floodLeft == 0) {
        char end[8];
        PutUint32(end, m_floodCount);
        PutUint32(end + 4, static_cast<std::uint32_t>(m_floodBody.size()));
        Append(Protocol::kFloodEnd, Protocol::kPushMsgId, std::string_view(end, 8));
        m_floodActive = false;
        m_floodBody = std::string();
    }
}

void Connection::Drop(std::string reason) {
    if (m_dropping) return;
    m_dropping = true;
    m_dropReason = std::move(reason);
    // Nothing more is written to a dropped client; its buffers go now, not at the close.
    m_output = std::string();
    m_outputOffset = 0;
    m_floodActive = false;
    m_floodBody = std::string();
    if (!m_queued) {
        m_queued = true;
        m_dirty.push_back(m_id);
    }
}

}  // namespace Vela::DevServer
