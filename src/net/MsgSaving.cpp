/*
 * Fills a reusable outgoing record from an object or from ready bytes, then encodes it as one
 * frame. Each SetMsgSaving overload sets one body source and resets the other, because
 * GetStreamToSend looks at data first and would otherwise send a stale span. Encoding consumes the
 * body, so a record has to be filled again before it is encoded again.
 */
#include "net/MsgSaving.h"

#include <stdexcept>

#include "net/ClientSocket.h"
#include "net/FrameCodec.h"

namespace Core::Net {

MsgSaving& MsgSaving::SetMsgSaving(std::uint16_t protoId, const Vela::Engine::FieldValue& msg, std::int32_t id) {
    if (!ClientSocket::Serialize) throw std::logic_error("MsgSaving: no Serialize hook is set");
    ProtoId = protoId;
    msgId = id;
    data.reset();
    memoryStream_0 = ClientSocket::Serialize(protoId, msg);
    // Leaves out the length field itself: a 10-byte body gives 16, in a frame of 20 bytes.
    msgLen = static_cast<std::int32_t>(memoryStream_0->size()) + MsgHeadLen;
    return *this;
}

MsgSaving& MsgSaving::SetMsgSaving(std::uint16_t protoId, std::span<const std::uint8_t> serializedString,
                                   std::int32_t id) {
    ProtoId = protoId;
    msgId = id;
    memoryStream_0.reset();
    data = serializedString;
    msgLen = static_cast<std::int32_t>(serializedString.size()) + MsgHeadLen;
    return *this;
}

std::vector<std::uint8_t> MsgSaving::GetStreamToSend() {
    std::vector<std::uint8_t> frame(sizeLen + MsgHeadLen);
    WriteBigEndian32(frame.data(), static_cast<std::uint32_t>(msgLen));
    WriteBigEndian32(frame.data() + 4, static_cast<std::uint32_t>(msgId));
    frame[8] = static_cast<std::uint8_t>(ProtoId >> 8);
    frame[9] = static_cast<std::uint8_t>(ProtoId);
    if (data) {
        const auto body = data->first(static_cast<std::size_t>(msgLen - MsgHeadLen));
        frame.insert(frame.end(), body.begin(), body.end());
        data.reset();
    } else if (memoryStream_0) {
        frame.insert(frame.end(), memoryStream_0->begin(), memoryStream_0->end());
        memoryStream_0.reset();
    }
    return frame;
}

// The ids and msgLen stay, so ToString still describes the last message afterwards.
void MsgSaving::Clear() {
    data.reset();
    memoryStream_0.reset();
}

std::string MsgSaving::ToString() const {
    return "[Send:protoId=" + std::to_string(ProtoId) + ",msgId=" + std::to_string(msgId) +
           ",msgLen=" + std::to_string(msgLen) + "]";
}

}  // namespace Core::Net
