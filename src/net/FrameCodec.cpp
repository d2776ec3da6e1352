/*
 * Byte-order helpers and the out-of-line half of the frame assembler, whose Feed gathers four
 * length bytes and has TakeLength decode and bound them before a body is buffered. A refused
 * length leaves its text in m_failure, which Feed keeps returning until Reset.
 */
#include "net/FrameCodec.h"

namespace Core::Net {

std::int32_t ReadBigEndian(std::span<const std::uint8_t> bytes, int offset, int count) {
    if (count <= 0 || offset < 0) return 0;
    std::uint32_t result = 0;
    // Stops at the end of the array without padding: bytes 01 02 read with a count of 4 give 258.
    for (int i = 0; i < count && static_cast<std::size_t>(offset + i) < bytes.size(); ++i)
        result = result * 256 + bytes[static_cast<std::size_t>(offset + i)];
    return static_cast<std::int32_t>(result);
}

void WriteBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

FrameAssembler::FrameAssembler(std::int32_t maxFrameBytes) : m_maxFrameBytes(maxFrameBytes), m_msgArr(128) {}

void FrameAssembler::Reset() {
    m_offsetHave = 0;
    m_packSize = -1;
    m_receiveingMsgLen = 0;
    m_failure.clear();
}

bool FrameAssembler::TakeLength(std::string& error) {
    m_offsetHave = 0;
    const std::uint32_t length = (std::uint32_t(m_offsetArr[0]) << 24) | (std::uint32_t(m_offsetArr[1]) << 16) |
                                 (std::uint32_t(m_offsetArr[2]) << 8) | m_offsetArr[3];
    // Compared unsigned, so FF FF FF FF is refused as 4294967295 and reported as -1.
    if (length > static_cast<std::uint32_t>(m_maxFrameBytes)) {
        // Covers the top bit too: as a signed field that is a negative length.
        m_failure = "frame length " + std::to_string(static_cast<std::int32_t>(length)) + " is outside 0.." +
                    std::to_string(m_maxFrameBytes);
        error = m_failure;
        return false;
    }
    m_packSize = static_cast<std::int32_t>(length);
    // Feed copies the body in without checking the buffer's size, so it must fit here.
    if (static_cast<std::size_t>(m_packSize) > m_msgArr.size()) m_msgArr.resize(static_cast<std::size_t>(m_packSize));
    return true;
}

}  // namespace Core::Net
