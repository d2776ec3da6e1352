/*
 * Carries calls from the connection up to the scripts through one stored function. SetScriptCall
 * installs it, and MsgNameFun and the Send methods reach it through CallScript, which checks for
 * it on each call. The Send methods ignore the result, so a call that finds no script function
 * passes silently.
 */
#include "net/NetUtils.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "net/ClientSocket.h"
#include "net/FrameCodec.h"
#include "registry/AppConst.h"

namespace Core::Net {
namespace {

// A function-local static is built at its first use, so SetScriptCall works even during another
// source file's static initialisation.
NetUtils::ScriptCall& Caller() {
    static NetUtils::ScriptCall call;
    return call;
}

std::optional<Vela::Engine::FieldList> CallScript(std::string_view name, Vela::Engine::FieldList args = {}) {
    if (!Caller()) return std::nullopt;
    return Caller()(name, args);
}

}  // namespace

void NetUtils::SetScriptCall(ScriptCall call) { Caller() = std::move(call); }

std::int32_t NetUtils::ReadBytes(const Vela::Engine::Bytes& bytes, int offset, int count) {
    return ReadBigEndian(bytes, offset, count);
}

std::optional<std::string> NetUtils::MsgNameFun(std::uint32_t msgId, bool getName) {
    if (!Vela::AppConst::PrintMsg) return std::nullopt;
    const auto& ignored = ClientSocket::ignoreProtoList;
    if (std::find(ignored.begin(), ignored.end(), static_cast<std::int64_t>(msgId)) != ignored.end()) return std::nullopt;
    if (!getName) return std::to_string(msgId);
    // Three cases fall through to the error below: the call gave nothing, the result list is
    // empty, or its first entry is not a string.
    if (auto results = CallScript("ProtoNameIds.GetNameById", {Vela::Engine::FieldValue(static_cast<std::int64_t>(msgId))})) {
        if (!results->empty())
            if (const std::string* name = results->front().As<std::string>()) return *name;
    }
    Vela::Engine::Log::Error("提示:协议ID未定义： " + std::to_string(msgId));
    return std::nullopt;
}

void NetUtils::SendHurtBeat() { CallScript("LoginProtocol.cs_login_heartbeat"); }

void NetUtils::SendProtoCount(std::uint32_t dlSn) {
    CallScript("LoginProtocol.cs_login_proto_count", {Vela::Engine::FieldValue(static_cast<std::int64_t>(dlSn))});
}

void NetUtils::SendProtoClean(std::uint32_t dlSn) {
    CallScript("LoginProtocol.cs_login_proto_clean", {Vela::Engine::FieldValue(static_cast<std::int64_t>(dlSn))});
}

// The code keeps its bits but becomes signed, so values from 2^63 up are passed as negative
// numbers: 2^64 - 1 goes out as -1.
void NetUtils::SendOperationVerify(std::uint64_t code) {
    CallScript("CommonProtocolBase.cs_common_operation_verify",
               {Vela::Engine::FieldValue(static_cast<std::int64_t>(code))});
}

}  // namespace Core::Net
