/*
 * Serialises outgoing frames and judges the length field of incoming ones; FrameReader::Feed asks
 * CheckLength about a length before it waits for the rest of that frame.
 */
#include "devserver/Frame.h"

namespace Vela::DevServer {

namespace {

void AppendInt32(std::string& out, std::uint32_t value) {
    // Shifting gives big-endian order on any host: 258 goes out as 00 00 01 02.
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

}  // namespace

void AppendFrame(std::string& out, std::int32_t msgId, std::uint16_t protoId, std::string_view body) {
    // The length leaves out its own 4 bytes: a 5-byte body is announced as 11.
    AppendInt32(out, static_cast<std::uint32_t>(kHeaderSize + body.size()));
    AppendInt32(out, static_cast<std::uint32_t>(msgId));
    const char id[2] = {static_cast<char>(protoId >> 8), static_cast<char>(protoId)};
    out.append(id, 2);
    out.append(body);
}

bool FrameReader::CheckLength(std::int32_t length) {
    // The sign is tested before the casts, since -1 as a size_t would be reported as above the
    // bound.
    if (length < 0)
        m_error = "frame length " + std::to_string(length) + " is negative";
    else if (static_cast<std::size_t>(length) < kHeaderSize)
        m_error = "frame length " + std::to_string(length) + " is below the header's 6 bytes";
    else if (static_cast<std::size_t>(length) > m_maxLength)
        m_error = "frame length " + std::to_string(length) + " is above the bound of " +
                  std::to_string(m_maxLength) + " bytes";
    else
        return true;
    return false;
}

}  // namespace Vela::DevServer
