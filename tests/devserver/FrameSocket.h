#pragma once
// A plain blocking client of the sample game server for the tests: whole frames out, whole frames
// in. A read waits at most 30 seconds (a generous bound, not a timing assertion), so a server that
// fails to answer fails the test instead of hanging it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Testing {

struct ReceivedFrame {
    std::int32_t msgId = 0;
    std::uint16_t protoId = 0;
    std::string body;
};

class FrameSocket {
public:
    explicit FrameSocket(std::uint16_t port);
    ~FrameSocket();
    FrameSocket(const FrameSocket&) = delete;
    FrameSocket& operator=(const FrameSocket&) = delete;

    bool Connected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Whole frames or raw bytes; false once the server has closed or reset the connection.
    bool Send(std::int32_t msgId, std::uint16_t protoId, std::string_view body);
    bool SendRaw(std::string_view bytes);

    // The next frame; empty when the connection ended (or the wait passed its bound).
    std::optional<ReceivedFrame> Read();
    // Sends an echo request (protocol 110) and reads the next frame: its body when it is the echo's
    // answer, else empty. Proves the server still serves this connection.
    std::optional<std::string> Echo(std::string_view body);
    // True when the server closes the connection (end of stream or reset) before sending more.
    bool ClosedByServer();

private:
    bool ReadExactly(char* into, std::size_t count);

    int m_fd = -1;
};

// A frame's bytes as the client writes them.
std::string FrameBytes(std::int32_t msgId, std::uint16_t protoId, std::string_view body);
// Big-endian unsigned 32-bit integers, for flood requests and their answers.
std::string Uint32Bytes(std::uint32_t first, std::uint32_t second);
std::uint32_t ReadUint32(std::string_view bytes, std::size_t at = 0);

}  // namespace Vela::Testing
