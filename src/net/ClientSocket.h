#pragma once
// The game-server connection (one per process). Boot takes the instance, hands it the message-name
// hook and the script send actions, and runs it once per frame. Until a connection is opened,
// `Run` has nothing to do; connecting, framing and the receive thread come with the connection's
// own issue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Vela {

class ClientSocket {
public:
    using MsgNameFunc = std::function<std::optional<std::string>(std::uint32_t msgId, bool getName)>;
    using HurtBeatAction = std::function<void()>;
    using ProtoAction = std::function<void(std::uint32_t)>;
    using OperationVerifyAction = std::function<void(std::uint64_t)>;
    using ParseFromAction = std::function<void()>;
    using SerializeAction = std::function<void()>;

    static ClientSocket& GetInstance();

    void Init(MsgNameFunc msgNameFun);
    void SetSendAction(HurtBeatAction hurtBeatAction, ProtoAction protoCountAction, ProtoAction protoCleanAction,
                       OperationVerifyAction operationVerifyAction, ParseFromAction parseFromAction,
                       SerializeAction serialize);
    // Once per frame on the main thread.
    void Run();
    // Closes the connection and ends its threads; nothing while none is open.
    void Dispose();

    std::uint64_t RunCount() const { return m_runs; }
    bool IsInitialised() const { return static_cast<bool>(m_msgNameFun); }

    static inline HurtBeatAction hurtBeatAction;
    static inline ProtoAction protoCountAction;
    static inline ProtoAction protoCleanAction;
    static inline OperationVerifyAction operationVerifyAction;
    static inline ParseFromAction parseFromAction;
    static inline SerializeAction Serialize;

private:
    ClientSocket() = default;
    MsgNameFunc m_msgNameFun;
    std::uint64_t m_runs = 0;
};

}  // namespace Vela
