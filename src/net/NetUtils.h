#pragma once
// The connection's hooks into the scripts: message names for logging and the script senders of
// heartbeat, protocol count, protocol clean and operation verify. They reach the scripts through
// the Lua manager, which comes with the scripting layer; until it runs they do nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace Vela {

class NetUtils {
public:
    // The name of message `msgId` for logs, or the decimal id when `getName` is false; none while
    // message printing is off.
    static std::optional<std::string> MsgNameFun(std::uint32_t msgId, bool getName);
    static void SendHurtBeat();
    static void SendProtoCount(std::uint32_t dlSn);
    static void SendProtoClean(std::uint32_t dlSn);
    static void SendOperationVerify(std::uint64_t code);
};

}  // namespace Vela
