/*
 * Turns one received frame into a message record and describes frames for logs. SetProtoMsg checks
 * the length, decodes the two big-endian ids and copies the rest into Bytes. TextOf decodes just
 * the header into a temporary record, which gives the same text without copying a body.
 */
#include "net/ProtoMsg.h"

#include <algorithm>
#include <stdexcept>

#include "net/FrameCodec.h"
#include "net/MsgSaving.h"

namespace Core::Net {

std::optional<std::string> ProtoMsg::FrameProblem(std::int32_t msgSize, std::size_t given) {
    if (msgSize < MsgSaving::MsgHeadLen)
        return "SetProtoMsg: frame length " + std::to_string(msgSize) + " is below the " +
               std::to_string(MsgSaving::MsgHeadLen) + "-byte header";
    // The cast relies on the check above having excluded negative lengths; -1 would turn into a
    // huge unsigned number.
    if (static_cast<std::size_t>(msgSize) > given)
        return "SetProtoMsg: frame length " + std::to_string(msgSize) + " but only " + std::to_string(given) +
               " bytes given";
    return std::nullopt;
}

std::string ProtoMsg::TextOf(std::span<const std::uint8_t> frame, std::int32_t msgSize) {
    ProtoMsg record;
    record.msgId = ReadBigEndian(frame, 0, 4);
    record.ProtoId = static_cast<std::uint16_t>(ReadBigEndian(frame, 4, 2));
    record.size = msgSize - MsgSaving::MsgHeadLen;
    return record.ToString();
}

ProtoMsg& ProtoMsg::SetProtoMsg(std::span<const std::uint8_t> bytes, std::int32_t msgSize) {
    // This is the same test as in FrameProblem, so the optional dereferenced here holds a text.
    // Throwing before the first assignment leaves a reused record unchanged.
    if (msgSize < MsgSaving::MsgHeadLen || static_cast<std::size_t>(msgSize) > bytes.size())
        throw std::length_error(*FrameProblem(msgSize, bytes.size()));
    // Each byte is widened to unsigned before its shift, so a first byte of 0x80 or more does not
    // overflow a signed int.
    msgId = static_cast<std::int32_t>((std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                      (std::uint32_t(bytes[2]) << 8) | bytes[3]);
    ProtoId = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    size = msgSize - MsgSaving::MsgHeadLen;
    if (Bytes.size() != static_cast<std::size_t>(size)) Bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(size));
    // A msgSize of 10 gives size 4, so bytes 6 to 9 of the frame become the body.
    std::copy_n(bytes.begin() + MsgSaving::MsgHeadLen, size, Bytes.begin());
    return *this;
}

std::string ProtoMsg::ToString() const {
    return "[Rec:protoId=" + std::to_string(ProtoId) + ",msgId=" + std::to_string(msgId) +
           ",msgLen=" + std::to_string(size + MsgSaving::MsgHeadLen) + "]";
}

}  // namespace Core::Net
