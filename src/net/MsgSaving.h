#pragma once
// An outgoing message and its frame encoder; pooled. Filled, encoded, cleared and stored back
// before its bytes are written, so it never holds data between sends.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/FieldValue.h"

namespace Core::Net {

class MsgSaving {
public:
    // Bytes of msgId and ProtoId.
    static constexpr int MsgHeadLen = 6;

    // An object message: its body is written by the connection's `Serialize` hook. Without a hook
    // this throws std::logic_error: sending objects needs the hook set first.
    MsgSaving& SetMsgSaving(std::uint16_t protoId, const Vela::Engine::FieldValue& msg, std::int32_t msgId);
    // A message the scripts serialised. The body is not copied: it must outlive the encoding.
    MsgSaving& SetMsgSaving(std::uint16_t protoId, std::span<const std::uint8_t> serializedString, std::int32_t msgId);

    // The frame: length, msgId, ProtoId (each most significant byte first), body. The body is
    // dropped from the record afterwards.
    std::vector<std::uint8_t> GetStreamToSend();
    // The same frame as a byte array.
    std::vector<std::uint8_t> GetMsg() { return GetStreamToSend(); }
    void Clear();
    // "[Send:protoId={0},msgId={1},msgLen={2}]".
    std::string ToString() const;

    std::optional<std::vector<std::uint8_t>> memoryStream_0;
    std::int32_t msgId = 0;
    std::uint16_t ProtoId = 0;
    std::int32_t msgLen = 0;
    std::optional<std::span<const std::uint8_t>> data;
};

}  // namespace Core::Net
