#pragma once
// The game server's frame, the same in both directions on a plain TCP stream (all big-endian):
//
//   length  signed 32-bit    6 + body length (the bytes that follow this field)
//   msgId   signed 32-bit    the sender's sequence number
//   protoId unsigned 16-bit  the command
//   body    length - 6 bytes
//
// FrameReader assembles frames from bytes as they arrive, in any split. It holds only the bytes
// that have arrived, never what a length field announces, and refuses a length outside
// [6, maxLength] before anything is kept for it: a peer cannot make it allocate more than
// maxLength + one read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Vela::DevServer {

inline constexpr std::size_t kLengthFieldSize = 4;
inline constexpr std::size_t kHeaderSize = 6;  // msgId and protoId
inline constexpr std::size_t kDefaultMaxFrameLength = 16 * 1024 * 1024;

struct Frame {
    std::int32_t msgId = 0;
    std::uint16_t protoId = 0;
    std::string_view body;  // valid until the next Feed
};

// Appends one whole frame to `out`. The body must fit the length field (checked by the callers'
// bounds, which are far below 2 GiB).
void AppendFrame(std::string& out, std::int32_t msgId, std::uint16_t protoId, std::string_view body);

class FrameReader {
public:
    explicit FrameReader(std::size_t maxLength = kDefaultMaxFrameLength) : m_maxLength(maxLength) {}

    // Takes the next bytes of the stream and calls onFrame(const Frame&) for each frame they
    // complete, in order. Returns false once a length field is refused (Error() says why); the
    // stream cannot be resynchronised after that, so the caller closes the connection.
    // onFrame returning false stops the pass (the remaining bytes are kept for the next one).
    template <class OnFrame>
    bool Feed(std::string_view bytes, OnFrame&& onFrame);

    // True while part of a frame is held.
    bool Partial() const { return m_offset < m_pending.size(); }
    const std::string& Error() const { return m_error; }
    std::size_t HeldBytes() const { return m_pending.size(); }

private:
    static std::int32_t ReadInt32(const char* p) {
        return static_cast<std::int32_t>(
            (std::uint32_t(std::uint8_t(p[0])) << 24) | (std::uint32_t(std::uint8_t(p[1])) << 16) |
            (std::uint32_t(std::uint8_t(p[2])) << 8) | std::uint32_t(std::uint8_t(p[3])));
    }
    bool CheckLength(std::int32_t length);

    std::size_t m_maxLength;
    std::string m_pending;
    std::size_t m_offset = 0;
    std::string m_error;
};

template <class OnFrame>
bool FrameReader::Feed(std::string_view bytes, OnFrame&& onFrame) {
    if (!m_error.empty()) return false;
    // Consumed bytes are dropped before new ones are added, so the buffer holds at most one
    // frame in progress plus this read.
    if (m_offset > 0) {
        m_pending.erase(0, m_offset);
        m_offset = 0;
    }
    m_pending.append(bytes);
    while (m_pending.size() - m_offset >= kLengthFieldSize) {
        const char* at = m_pending.data() + m_offset;
        const std::int32_t length = ReadInt32(at);
        if (!CheckLength(length)) return false;
        const std::size_t whole = kLengthFieldSize + static_cast<std::size_t>(length);
        if (m_pending.size() - m_offset < whole) break;
        Frame frame;
        frame.msgId = ReadInt32(at + 4);
        frame.protoId = static_cast<std::uint16_t>((std::uint8_t(at[8]) << 8) | std::uint8_t(at[9]));
        frame.body = std::string_view(at + kLengthFieldSize + kHeaderSize,
                                      static_cast<std::size_t>(length) - kHeaderSize);
        m_offset += whole;
        if (!onFrame(static_cast<const Frame&>(frame))) break;
    }
    if (m_offset == m_pending.size()) {
        m_pending.clear();
        m_offset = 0;
    }
    return true;
}

}  // namespace Vela::DevServer
