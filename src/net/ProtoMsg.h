#pragma once
// A received message: pooled, so its body array is reused by the next body of the same length.
// A listener that keeps a body beyond its call copies it.

#include <cstdint>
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

    std::vector<std::uint8_t> Bytes;
    std::uint16_t ProtoId = 0;
    std::int32_t msgId = 0;
    std::int32_t size = 0;
};

}  // namespace Core::Net
