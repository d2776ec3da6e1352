#pragma once
// The game-server frame: a big-endian signed 32-bit length (6 + body length), a 32-bit msgId, a
// 16-bit protocol id, then the body. `FrameAssembler` turns a byte stream, in whatever pieces it
// arrives, back into frames.

#include <cstdint>
#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace Core::Net {

// Width of the length field.
inline constexpr int sizeLen = 4;

// The unsigned big-endian number in `count` bytes from `offset` (result × 256 + next byte per
// step); a count of 0 or less gives 0. Bytes outside the array are not read.
std::int32_t ReadBigEndian(std::span<const std::uint8_t> bytes, int offset, int count);
void WriteBigEndian32(std::uint8_t* out, std::uint32_t value);

class FrameAssembler {
public:
    // `maxFrameBytes` bounds a length field: a peer cannot make us allocate what it names.
    explicit FrameAssembler(std::int32_t maxFrameBytes);

    // Feeds the next piece of the stream; `onFrame(frame, packSize)` gets each complete frame:
    // msgId, ProtoId and body (`packSize` bytes; may be fewer than 6), valid during the call only.
    // False, with `error` set, on a length field that is negative or above the bound: the stream
    // cannot be resynchronised, so nothing after it is read and every later call fails the same way.
    template <class OnFrame>
    bool Feed(std::span<const std::uint8_t> bytes, OnFrame&& onFrame, std::string& error);
    // Back to waiting for a length field (a new connection).
    void Reset();

    // -1 while waiting for a length field.
    std::int32_t PackSize() const { return m_packSize; }
    // Size of the frame buffer: it grows to the largest frame seen and never shrinks.
    std::size_t BufferSize() const { return m_msgArr.size(); }

private:
    // Reads the length field once complete; false when it is refused.
    bool TakeLength(std::string& error);

    std::int32_t m_maxFrameBytes;
    std::uint8_t m_offsetArr[sizeLen] = {};
    int m_offsetHave = 0;
    std::int32_t m_packSize = -1;
    std::int32_t m_receiveingMsgLen = 0;
    std::vector<std::uint8_t> m_msgArr;
    std::string m_failure;
};

template <class OnFrame>
bool FrameAssembler::Feed(std::span<const std::uint8_t> bytes, OnFrame&& onFrame, std::string& error) {
    if (!m_failure.empty()) {
        error = m_failure;
        return false;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (m_packSize < 0) {
            const std::size_t take = std::min<std::size_t>(sizeLen - m_offsetHave, bytes.size() - at);
            std::copy_n(bytes.data() + at, take, m_offsetArr + m_offsetHave);
            m_offsetHave += static_cast<int>(take);
            at += take;
            if (m_offsetHave < sizeLen) return true;
            if (!TakeLength(error)) return false;
            // A frame wholly inside this piece goes out from where it lies, without a copy.
            if (static_cast<std::size_t>(m_packSize) <= bytes.size() - at) {
                const std::int32_t packSize = m_packSize;
                m_packSize = -1;
                onFrame(bytes.subspan(at, static_cast<std::size_t>(packSize)), packSize);
                at += static_cast<std::size_t>(packSize);
                continue;
            }
        }
        const std::size_t take =
            std::min<std::size_t>(static_cast<std::size_t>(m_packSize - m_receiveingMsgLen), bytes.size() - at);
        std::copy_n(bytes.data() + at, take, m_msgArr.data() + m_receiveingMsgLen);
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
