#pragma once
// The connection's hooks into the scripts: message names for logs, and the script senders of the
// heartbeat, protocol count, protocol clean and operation verify. The scripts sit above this
// module, so the program hands it the way to call them (`SetScriptCall`); until then the calls
// do nothing. Main thread only, like the scripts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/FieldValue.h"

namespace Core::Net {

class NetUtils {
public:
    static constexpr std::string_view kTypeName = "NetUtils";

    // Calls the script function at a global name or dotted path with the arguments; its results,
    // or nothing when there is no state or no such function.
    using ScriptCall =
        std::function<std::optional<Vela::Engine::FieldList>(std::string_view name, const Vela::Engine::FieldList& args)>;
    static void SetScriptCall(ScriptCall call);

    // The same big-endian reader as `ClientSocket::ReadBytes`.
    static std::int32_t ReadBytes(const Vela::Engine::Bytes& bytes, int offset, int count);
    // The name of protocol `msgId` for logs: none while `AppConst.PrintMsg` is off or the id is in
    // `ClientSocket.ignoreProtoList`; the decimal id when `getName` is false; otherwise what
    // "ProtoNameIds.GetNameById" returns, or none and the error "提示:协议ID未定义： " + id.
    static std::optional<std::string> MsgNameFun(std::uint32_t msgId, bool getName);
    // "LoginProtocol.cs_login_heartbeat": the scripts send a heartbeat body under protocol 7.
    static void SendHurtBeat();
    static void SendProtoCount(std::uint32_t dlSn);
    static void SendProtoClean(std::uint32_t dlSn);
    static void SendOperationVerify(std::uint64_t code);
};

}  // namespace Core::Net
