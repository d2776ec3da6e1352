/*
 * Turns frames into bytes and back over a blocking loopback TCP connection. Sending builds the
 * whole frame with the server's own `AppendFrame` and loops until the kernel took it all; reading
 * takes the 10-byte head first and then as many body bytes as its length announces. Failures come
 * back as false or an empty optional, and the tests judge them. The descriptor is the one piece of
 * state: -1 means not connected.
 */
#include "FrameSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "devserver/Frame.h"

namespace Vela::Testing {

FrameSocket::FrameSocket(std::uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    // Set before connecting, so that no later send or receive can block without a bound.
    timeval wait{30, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FrameSocket::~FrameSocket() {
    if (m_fd >= 0) ::close(m_fd);
}

bool FrameSocket::Send(std::int32_t msgId, std::uint16_t protoId, std::string_view body) {
    return SendRaw(FrameBytes(msgId, protoId, body));
}

bool FrameSocket::SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool FrameSocket::ReadExactly(char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::recv(m_fd, into, count, 0);
        if (got <= 0) return false;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<ReceivedFrame> FrameSocket::Read() {
    char head[10];
    if (!ReadExactly(head, sizeof head)) return std::nullopt;
    const std::uint32_t length = ReadUint32(std::string_view(head, 4));
    // A length below 6 would wrap around in `length - 6` below; the upper limit keeps a garbled
    // length from allocating more than 64 MiB.
    if (length < 6 || length > (64u << 20)) return std::nullopt;
    ReceivedFrame frame;
    frame.msgId = static_cast<std::int32_t>(ReadUint32(std::string_view(head, 10), 4));
    frame.protoId = static_cast<std::uint16_t>((std::uint8_t(head[8]) << 8) | std::uint8_t(head[9]));
    frame.body.resize(length - 6);
    if (!ReadExactly(frame.body.data(), frame.body.size())) return std::nullopt;
    return frame;
}

std::optional<std::string> FrameSocket::Echo(std::string_view body) {
    constexpr std::uint16_t kEcho = 110;
    if (!Send(2, kEcho, body)) return std::nullopt;
    auto frame = Read();
    if (!frame || frame->protoId != kEcho) return std::nullopt;
    return std::move(frame->body);
}

bool FrameSocket::ClosedByServer() {
    char byte;
    // Zero is an orderly end of stream. A reset counts as closed too, as the kernel may send one
    // when the server closes with unread input.
    return ::recv(m_fd, &byte, 1, 0) == 0 || errno == ECONNRESET;
}

std::string FrameBytes(std::int32_t msgId, std::uint16_t protoId, std::string_view body) {
    std::string bytes;
    DevServer::AppendFrame(bytes, msgId, protoId, body);
    return bytes;
}

std::string Uint32Bytes(std::uint32_t first, std::uint32_t second) {
    std::string bytes;
    // Highest byte first: 5000 and 64 become 00 00 13 88 00 00 00 40.
    for (std::uint32_t value : {first, second})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    return bytes;
}

std::uint32_t ReadUint32(std::string_view bytes, std::size_t at) {
    // The step through `uint8_t` matters where char is signed: a byte 0xFF would otherwise widen
    // to 0xFFFFFFFF and overwrite the higher bytes.
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

}  // namespace Vela::Testing
