#include "net/NetUtils.h"

#include "registry/AppConst.h"

namespace Vela {

std::optional<std::string> NetUtils::MsgNameFun(std::uint32_t msgId, bool getName) {
    if (!Vela::AppConst::PrintMsg) return std::nullopt;
    // Names come from the scripts' protocol table once the scripting layer runs.
    (void)getName;
    return std::to_string(msgId);
}

void NetUtils::SendHurtBeat() {}
void NetUtils::SendProtoCount(std::uint32_t) {}
void NetUtils::SendProtoClean(std::uint32_t) {}
void NetUtils::SendOperationVerify(std::uint64_t) {}

}  // namespace Vela
