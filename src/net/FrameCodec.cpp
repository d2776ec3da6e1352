#include "net/FrameCodec.h"

#include <algorithm>
#include <cstring>

namespace Core::Net {

std::int32_t ReadBigEndian(std::span<const std::uint8_t> bytes, int offset, int count) {
    if (count <= 0 || offset < 0) return 0;
    std::uint32_t result = 0;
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

bool FrameAssembler::Feed(std::span<const std::uint8_t> bytes, const FrameSink& onFrame, std::string& error) {
    if (!m_failure.empty()) {
        error = m_failure;
        return false;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (m_packSize < 0) {
            const std::size_t take = std::min<std::size_t>(sizeLen - m_offsetHave, bytes.size() - at);
            std::memcpy(m_offsetArr + m_offsetHave, bytes.data() + at, take);
            m_offsetHave += static_cast<int>(take);
            at += take;
            if (m_offsetHave < sizeLen) return true;
            m_offsetHave = 0;
            const std::uint32_t length = static_cast<std::uint32_t>(ReadBigEndian(m_offsetArr, 0, sizeLen));
            if (length > static_cast<std::uint32_t>(m_maxFrameBytes)) {
                // Covers the top bit too: as a signed field that is a negative length.
                m_failure = "frame length " + std::to_string(static_cast<std::int32_t>(length)) +
                            " is outside 0.." + std::to_string(m_maxFrameBytes);
                error = m_failure;
                return false;
            }
            m_packSize = static_cast<std::int32_t>(length);
            if (static_cast<std::size_t>(m_packSize) > m_msgArr.size()) m_msgArr.resize(m_packSize);
        }
        const std::size_t take =
            std::min<std::size_t>(static_cast<std::size_t>(m_packSize - m_receiveingMsgLen), bytes.size() - at);
        std::memcpy(m_msgArr.data() + m_receiveingMsgLen, bytes.data() + at, take);
        m_receiveingMsgLen += static_cast<std::int32_t>(take);
        at += take;
        if (m_receiveingMsgLen < m_packSize) return true;
        const std::int32_t packSize = m_packSize;
        m_packSize = -1;
        m_receiveingMsgLen = 0;
        onFrame(std::span<const std::uint8_t>(m_msgArr.data(), static_cast<std::size_t>(packSize)), packSize);
    }
    return true;
}

}  // namespace Core::Net
