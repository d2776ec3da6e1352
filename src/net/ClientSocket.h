#pragma once
// The client's one TCP connection to the game server. Scripts choose the server (`SetIp`), open
// the connection (`Connect`), send bodies they serialised (`LuaSend`) and listen per protocol id
// (`AddLuaEventListener`); boot calls `Run` once per frame, which hands a bounded batch of the
// received messages to their listeners on the main thread.
//
// Threads: a connect thread per attempt, then per connection a receive thread (waits up to 15 ms
// for data, reads what is there, assembles frames, queues them), a heartbeat thread (a beat every
// 5 s) and a writer thread (puts queued frames on the wire whole and in order). None of them
// touches engine objects or scripts: what reaches scripts goes through `Run`. `Closed` stops them
// without waiting; finished threads are joined by the next `Connect`, `Run` or `Dispose`, and the
// rest when the object goes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/FieldValue.h"
#include "net/MsgSaving.h"
#include "net/MyPool.h"
#include "net/NetLimits.h"
#include "net/ProtoCallbackEvent.h"
#include "net/ProtoMsg.h"

namespace Core::Net {

class SocketSession;

class ClientSocket {
public:
    static constexpr std::string_view kTypeName = "ClientSocket";

    using MsgNameFunc = std::function<std::optional<std::string>(std::uint16_t protoId, bool getName)>;
    using HurtBeatAction = Vela::Engine::Callback<void()>;
    using ProtoAction = Vela::Engine::Callback<void(std::uint32_t)>;
    using OperationVerifyAction = Vela::Engine::Callback<void(std::uint64_t)>;
    using ParseFromAction = Vela::Engine::Callback<void()>;
    // Writes an object message's body: returns the bytes for protocol `protoId`.
    using SerializeAction = Vela::Engine::Callback<Vela::Engine::Bytes(std::uint16_t, Vela::Engine::FieldValue)>;
    using Bytes = Vela::Engine::Bytes;

    // The instance, created on first use (or the one constructed already).
    static ClientSocket& GetInstance();
    // Only one may exist: a second one throws std::logic_error "单件实例错误".
    ClientSocket();
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void Init(MsgNameFunc fun);
    void SetSendAction(HurtBeatAction hurtBeatAction, ProtoAction protoCountAction, ProtoAction protoCleanAction,
                       OperationVerifyAction operationVerifyAction, ParseFromAction parseFromAction,
                       SerializeAction serialize);
    void SetIp(std::string host, int port);
    // Closes any connection and starts a new attempt (IPv4; the name is resolved off the main thread).
    void Connect();
    bool IsConnected() const { return _connected.load(); }
    // Milliseconds from the last heartbeat to the last message with msgId 2.
    float DelayTime() const { return mDelayTime.load(); }

    // `verify`, `waiting` and `ulSn` are accepted and do nothing. Nothing is sent (or queued) while
    // not connected. Protocol `hurtbeatCmd` caches the heartbeat frame instead (see `Run`).
    void LuaSend(std::uint16_t cmd, const Bytes& serializedString, const Vela::Engine::Callback<void()>& verify = {},
                 bool waiting = false, bool ulSn = false);
    // The body is written by `Serialize`; without it this throws std::logic_error.
    void Send(std::uint16_t protoType, const Vela::Engine::FieldValue& msg,
              const Vela::Engine::Callback<void()>& verify = {}, bool waiting = false, bool ulSn = false);

    // Once per frame on the main thread: the heartbeat hook until a heartbeat frame is cached, the
    // dispatch of a batch of received messages, then the pending warning and error.
    void Run();
    void SetHandleMsg(bool handleMsgLimit, int maxCountPerFrame, int minCountPerFrame, int perFrameRate);

    // Framework listeners: the first one for an id replaces every listener registered for it.
    void AddEventListener(std::uint32_t name, ProtoListener e);
    void RemoveEventListener(std::uint32_t name, const ProtoListener& e);
    // Script listeners.
    void AddLuaEventListener(std::uint16_t name, ProtoListener e);
    void RemoveLuaEventListener(std::uint16_t name, const ProtoListener& e);

    // Ends the connection; any thread. Keeps the cached heartbeat, the listeners and the hooks.
    void Closed();
    // `Closed`, then forgets every listener. The object stays usable.
    void Dispose();

    static std::int32_t ReadBytes(const Bytes& bytes, int offset, int count);

    // What a peer may make the connection hold; taken by the next `Connect`. Unless set, the
    // settings' values (NetLimits::FromSettings) at that time.
    void SetLimits(std::optional<NetLimits> limits) { m_limits = std::move(limits); }

    // For tests and benchmarks: messages waiting for dispatch, the batch array's length, threads
    // not yet finished, records the pools have made, the listeners of an id.
    std::size_t QueuedCount() const;
    int RecvieArrLen() const { return recvieArrLen; }
    int RunningThreads() const;
    std::int64_t RecordsMade() const { return m_recordsMade.load(); }
    std::size_t ListenerCount(std::uint32_t name) const;
    bool HasCachedHurtBeat() const;
    std::uint64_t RunCount() const { return m_runs; }
    bool IsInitialised() const { return static_cast<bool>(msgNameFunc); }

    static inline std::vector<std::int32_t> ignoreProtoList;
    static inline SerializeAction Serialize;
    static inline std::atomic<std::int32_t> ReceiveSizeWaring{0x40000};
    static inline HurtBeatAction hurtBeatAction;
    static inline ProtoAction protoCleanAction;
    static inline ProtoAction protoCountAction;
    static inline OperationVerifyAction operationVerifyAction;
    static inline ParseFromAction parseFromAction;

    const std::uint16_t hurtbeatCmd = 7;

private:
    struct Worker;

    void ConnectAttempt(std::shared_ptr<SocketSession> session, std::string host, int port);
    void ReceiveLoop(std::shared_ptr<SocketSession> session);
    void HurtBeatLoop(std::shared_ptr<SocketSession> session);
    void WriteLoop(std::shared_ptr<SocketSession> session);
    // Queues the frames of one read at once (`frames` of them in `pending`, `bytes` long in all),
    // unless `session` was stopped meanwhile; `pending` comes back empty.
    void QueueFrames(const SocketSession& session, std::vector<std::uint8_t>& pending, std::size_t frames,
                     std::int64_t bytes);
    // Fills the batch array's first `n` slots with records of the first `n` queued frames.
    void TakeFrames(int n);

    void SendHurtBeat(bool onMainThread);
    void SendHurtBeatPack(const std::shared_ptr<const Bytes>& frame);
    void SendMsg(std::unique_ptr<MsgSaving> record);
    std::int32_t NextMsgId();
    void HandleMsg();
    void ClearRecvie();

    std::shared_ptr<SocketSession> CurrentSession() const;
    // Closes the connection when `session` is still the current one; a thread of an older
    // connection only ends its own.
    void Fail(const std::shared_ptr<SocketSession>& session, std::string_view prefix, std::string_view message);
    void SetError(std::string text);
    void SetWarning(std::string text);

    void StartThread(std::function<void()> body);
    void JoinFinishedThreads();

    // Guards the received-message queue; `m_queueSpace` tells the receive thread it was drained.
    static inline std::mutex RecLocker;
    std::condition_variable m_queueSpace;
    // The received frames waiting for dispatch (`recvieList`), each as its length (4 bytes, host
    // order) and the frame: the receive thread appends a whole read's frames at once and the main
    // thread turns the first ones into records when it dispatches them. Bytes rather than records
    // keep what passes between the two threads one sequential stream, which is what lets a flood
    // through at the speed of the socket. All under RecLocker.
    std::vector<std::uint8_t> recvieList;
    std::size_t m_recvieAt = 0;  // where the first frame not taken yet starts
    std::size_t m_recvieFrames = 0;
    std::int64_t m_queuedBytes = 0;
    std::vector<std::unique_ptr<ProtoMsg>> m_taken;
    // The queue's length, for a look without the lock (set under it).
    std::atomic<std::size_t> m_queuedCount{0};
    // Records dispatched in this frame, returned to the pool at once.
    std::vector<std::unique_ptr<ProtoMsg>> m_dispatched;

    bool handleMsgLimit = true;
    int maxCountPerFrame = 128;
    int minCountPerFrame = 32;
    int recvieArrLen = 32;
    int _perFrameRate = 3;
    std::vector<std::unique_ptr<ProtoMsg>> recvieArr;

    std::map<std::uint32_t, std::shared_ptr<ProtoCallbackEvent>> recvieCallbacks;
    std::map<std::uint32_t, bool> csMsgTypes;
    // Changes with every change to the listeners, so a dispatch knows its cached chain is stale.
    std::uint64_t m_listenersVersion = 0;

    MsgNameFunc msgNameFunc;
    std::string host;
    int port = 0;
    std::optional<NetLimits> m_limits;
    std::uint64_t m_runs = 0;

    // Guards `m_session`, the current connection (or attempt); its identity is the attempt's token.
    mutable std::mutex m_sessionMutex;
    std::shared_ptr<SocketSession> m_session;
    std::atomic<bool> _connected{false};
    std::atomic<std::int32_t> _msgId{1};
    std::atomic<std::int64_t> mSendTime{0};
    std::atomic<float> mDelayTime{0};

    // Guards `hurtBeatMsg`: built on the main thread, read by the heartbeat thread.
    mutable std::mutex m_hurtBeatMutex;
    std::shared_ptr<const Bytes> hurtBeatMsg;
    std::atomic<bool> m_hurtBeatCached{false};

    // Guards the pending texts, set by any thread and taken by `Run`.
    std::mutex m_textMutex;
    std::optional<std::string> errorMsg;
    std::optional<std::string> waringMsg;

    std::atomic<std::int64_t> m_recordsMade{0};
    MyPool<std::unique_ptr<ProtoMsg>> protoMsgPool;
    MyPool<std::unique_ptr<MsgSaving>> MsgSavingPool;

    // Guards `m_workers`.
    mutable std::mutex m_workersMutex;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::atomic<int> m_finishedWorkers{0};

    static inline std::atomic<ClientSocket*> instance{nullptr};
};

}  // namespace Core::Net

namespace Vela {
// The framework's own code names the connection from its namespace.
using Core::Net::ClientSocket;
}  // namespace Vela
