#pragma once
// The game-server frame: a big-endian signed 32-bit length (6 + body length), a 32-bit msgId, a
// 16-bit protocol id, then the body. `FrameAssembler` turns a byte stream, in whatever pieces it
// arrives, back into frames.

#include <cstdint>
#include <functional>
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

    // One complete frame: msgId, ProtoId and body (`packSize` bytes; may be fewer than 6).
    using FrameSink = std::function<void(std::span<const std::uint8_t> frame, std::int32_t packSize)>;

    // Feeds the next piece of the stream. False, with `error` set, on a length field that is
    // negative or above the bound: the stream cannot be resynchronised, so nothing after it is
    // read and every later call fails the same way.
    bool Feed(std::span<const std::uint8_t> bytes, const FrameSink& onFrame, std::string& error);
    // Back to waiting for a length field (a new connection).
    void Reset();

    // -1 while waiting for a length field.
    std::int32_t PackSize() const { return m_packSize; }
    // Size of the frame buffer: it grows to the largest frame seen and never shrinks.
    std::size_t BufferSize() const { return m_msgArr.size(); }

private:
    std::int32_t m_maxFrameBytes;
    std::uint8_t m_offsetArr[sizeLen] = {};
    int m_offsetHave = 0;
    std::int32_t m_packSize = -1;
    std::int32_t m_receiveingMsgLen = 0;
    std::vector<std::uint8_t> m_msgArr;
    std::string m_failure;
};

}  // namespace Core::Net
