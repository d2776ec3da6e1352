#include "net/ClientSocket.h"

namespace Vela {

ClientSocket& ClientSocket::GetInstance() {
    static ClientSocket instance;
    return instance;
}

void ClientSocket::Init(MsgNameFunc msgNameFun) { m_msgNameFun = std::move(msgNameFun); }

void ClientSocket::SetSendAction(HurtBeatAction hurtBeat, ProtoAction protoCount, ProtoAction protoClean,
                                 OperationVerifyAction operationVerify, ParseFromAction parseFrom,
                                 SerializeAction serialize) {
    hurtBeatAction = std::move(hurtBeat);
    protoCountAction = std::move(protoCount);
    protoCleanAction = std::move(protoClean);
    operationVerifyAction = std::move(operationVerify);
    parseFromAction = std::move(parseFrom);
    Serialize = std::move(serialize);
}

void ClientSocket::Run() { ++m_runs; }

void ClientSocket::Dispose() {}

}  // namespace Vela
