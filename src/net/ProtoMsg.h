#pragma once
// A received message: pooled, so its body array is reused by the next body of the same length.
// A listener that keeps a body beyond its call copies it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Core::Net {

class ProtoMsg {
public:
    // Fills the record from one frame without its length field (msgId, ProtoId, body) whose length
    // field was `msgSize`. A `msgSize` below 6, or more bytes named than given, throws
    // std::length_error (the connection logs it and drops the frame).
    ProtoMsg& SetProtoMsg(std::span<const std::uint8_t> bytes, std::int32_t msgSize);
    // "[Rec:protoId={0},msgId={1},msgLen={2}]", msgLen being size + 6.
    std::string ToString() const;

    // Why `msgSize` with `given` bytes cannot be a record, or nothing when it can.
    static std::optional<std::string> FrameProblem(std::int32_t msgSize, std::size_t given);
    // The text form of a record of this frame (at least 6 bytes).
    static std::string TextOf(std::span<const std::uint8_t> frame, std::int32_t msgSize);

    std::vector<std::uint8_t> Bytes;
    std::uint16_t ProtoId = 0;
    std::int32_t msgId = 0;
    std::int32_t size = 0;
};

}  // namespace Core::Net
