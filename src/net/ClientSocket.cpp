/*
 * Runs a TCP connection that carries framed messages, with worker threads for the socket and a
 * frame step, `Run`, for the listeners. `Connect` creates a `SocketSession` and a thread for the
 * attempt; on success that thread starts one loop each for receiving, the hurt beat and writing.
 * Received frames go into a byte queue under `RecLocker`, from which `HandleMsg` takes a batch and
 * calls the listeners by protocol id. Outgoing frames are queued in the session and written by its
 * write loop. Threads compare their session with `m_session` so that a replaced connection cannot
 * disturb the new one. `SetIp` comes before `Connect`, and `Run` has to be called regularly to
 * dispatch, log and join.
 */
#include "net/ClientSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "net/FrameCodec.h"
#include "net/SocketSession.h"
#include "registry/AppConst.h"

namespace Core::Net {

using Vela::AppConst;
using Vela::Engine::Log;

// The flag is shared with the thread's own body, which sets it once the work is over; a worker
// with the flag set can be joined almost without waiting.
struct ClientSocket::Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

namespace {

// Upper bound of a single wait in the receive loop, whether for data, for room in the queue or for
// the last frames to be dispatched.
constexpr std::chrono::milliseconds kReceivePass{15};
constexpr std::chrono::milliseconds kHurtBeatInterval{5000};
constexpr std::size_t kReadChunk = 256 * 1024;

// Wall-clock time in 100-nanosecond ticks.
std::int64_t NowTicks() {
    using namespace std::chrono;
    // One millisecond is 10000 ticks, the divisor `ReceiveLoop` uses for the delay.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::string SystemError(int error) { return std::strerror(error); }

void SetTimeout(int fd, int option, int ms) {
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Resolves `host` (IPv4 only) and connects the session's non-blocking socket; false with `error`.
bool ConnectSocket(SocketSession& session, const std::string& host, int port, std::string& error) {
    // Checked before the narrowing to 16 bits below, where 65536 would wrap to 0.
    if (port < 1 || port > 65535) {
        error = "port " + std::to_string(port) + " is outside 1..65535";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found); status != 0 || !found) {
        error = "cannot resolve host " + host + ": " + gai_strerror(status);
        return false;
    }
    // Copied because `freeaddrinfo` releases the list. Just the first address found is tried, and
    // its port is filled in next since the lookup was given no service.
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(session.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // A non-blocking connect normally reports `EINPROGRESS` and goes on in the background; any
    // other error is final.
    if (errno != EINPROGRESS) {
        error = SystemError(errno);
        return false;
    }
    // A negative result means the session was stopped, zero that the time ran out, and a positive
    // one that the socket has an event.
    const int ready = session.Wait(POLLOUT, session.Limits().sendTimeoutMs);
    if (ready < 0) {
        error = "the attempt was closed";
        return false;
    }
    if (ready == 0) {
        error = SystemError(ETIMEDOUT);
        return false;
    }
    int status = 0;
    socklen_t length = sizeof status;
    // Becoming writable only says that the attempt has ended; `SO_ERROR` tells whether it
    // succeeded.
    if (getsockopt(session.Fd(), SOL_SOCKET, SO_ERROR, &status, &length) != 0) status = errno;
    if (status != 0) {
        error = SystemError(status);
        return false;
    }
    return true;
}

// Writes all of `bytes`, waiting for the peer to read at most the send time-out each time.
bool WriteAll(SocketSession& session, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL: a peer that has gone must not kill the process with SIGPIPE.
        const ssize_t n = send(session.Fd(), bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // The kernel may take just part of the bytes, so the next round goes on from here.
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The time-out starts anew with each wait, so it limits how long the peer may stall,
            // not how long the whole frame may take.
            const int ready = session.Wait(POLLOUT, session.Limits().sendTimeoutMs);
            if (ready < 0) return true;  // stopped: nothing to report
            if (ready == 0) {
                error = "the server read nothing for " + std::to_string(session.Limits().sendTimeoutMs) + " ms";
                return false;
            }
            continue;
        }
        error = SystemError(errno);
        return false;
    }
    return true;
}

}  // namespace

// An object constructed elsewhere registers itself in `instance` and is preferred; the local
// static is made only when none exists.
ClientSocket& ClientSocket::GetInstance() {
    if (ClientSocket* existing = instance.load()) return *existing;
    static ClientSocket made;
    return made;
}

ClientSocket::ClientSocket()
    : recvieArr(32),
      protoMsgPool([this] {
          m_recordsMade.fetch_add(1);
          return std::make_unique<ProtoMsg>();
      }),
      MsgSavingPool([this] {
          m_recordsMade.fetch_add(1);
          return std::make_unique<MsgSaving>();
      }) {
    ClientSocket* expected = nullptr;
    // Swaps from null to this object in one step, so a second object alive at the same time
    // throws. The destructor stores null again, which permits a later one.
    if (!instance.compare_exchange_strong(expected, this)) throw std::logic_error("单件实例错误");
}

ClientSocket::~ClientSocket() {
    // After this an attempt still under way finds `m_session` changed and starts no further loops,
    // so the list taken below is complete.
    Closed();
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(m_workersMutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers)
        if (worker->thread.joinable()) worker->thread.join();
    // Cleared last, when no worker of this object runs any more.
    instance.store(nullptr);
}

void ClientSocket::Init(MsgNameFunc fun) {
    msgNameFunc = std::move(fun);
    protoMsgPool.Clear();
    MsgSavingPool.Clear();
}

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

// Takes effect with the next `Connect`, which gives its thread copies of both values.
void ClientSocket::SetIp(std::string newHost, int newPort) {
    host = std::move(newHost);
    port = newPort;
}

// ---- connecting and closing ----------------------------------------------------------------

void ClientSocket::Connect() {
    JoinFinishedThreads();
    Closed();
    SetWarning("开始连接服务器...host=" + host + ",port=" + std::to_string(port));
    // Non-blocking, so that the attempt waits in `SocketSession::Wait`, where stopping the session
    // can end it; close-on-exec keeps the descriptor out of programs started by this process.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError("ConnectCallback:" + SystemError(errno) + "\n");
        return;
    }
    // Limits set on this object take precedence over those from the settings.
    const NetLimits limits = m_limits ? *m_limits : NetLimits::FromSettings(AppConst::CurrentSettings());
    SetTimeout(fd, SO_SNDTIMEO, limits.sendTimeoutMs);
    SetTimeout(fd, SO_RCVTIMEO, limits.receiveTimeoutMs);
    // Turns off Nagle's algorithm, so small frames are not held back to be merged with later ones.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto session = std::make_shared<SocketSession>(fd, limits);
    {
        std::lock_guard lock(m_sessionMutex);
        m_session = session;
    }
    // The thread shares ownership of the session, which therefore stays valid even if `Closed`
    // drops it from `m_session` meanwhile.
    StartThread([this, session, target = host, targetPort = port] { ConnectAttempt(session, target, targetPort); });
}

void ClientSocket::ConnectAttempt(std::shared_ptr<SocketSession> session, std::string target, int targetPort) {
    std::string error;
    const bool connected = ConnectSocket(*session, target, targetPort, error);
    // Restarts the numbering: the next id from `NextMsgId` is 2.
    _msgId.store(1);
    // Held to the end, so `Closed` cannot come between the check and the start of the loops. For
    // the same reason the failure branch cleans up by itself: `Fail` and `Closed` lock this mutex
    // too.
    std::lock_guard lock(m_sessionMutex);
    if (m_session != session) return;  // replaced by a later Connect, or closed
    if (!connected) {
        SetError("ConnectCallback:" + error + "\n");
        m_session.reset();
        _connected.store(false);
        session->Stop();
        ClearRecvie();
        return;
    }
    session->MarkConnected();
    // The warning first: whoever sees the connection open also finds its warning pending.
    SetWarning("服务器连接成功...host=" + target + ",port=" + std::to_string(targetPort));
    // Must be set before the loops start, as `HurtBeatLoop` returns at once when it reads false.
    _connected.store(true);
    StartThread([this, session] { ReceiveLoop(session); });
    StartThread([this, session] { HurtBeatLoop(session); });
    StartThread([this, session] { WriteLoop(session); });
}

// May be called repeatedly: a second call finds no session and just empties the queue again.
void ClientSocket::Closed() {
    std::shared_ptr<SocketSession> session;
    {
        std::lock_guard lock(m_sessionMutex);
        _connected.store(false);
        session = std::move(m_session);
    }
    // Stop first, then clear. `QueueFrames` tests for a stopped session under `RecLocker`, so a
    // late read is either wiped by `ClearRecvie` or not queued at all.
    if (session) session->Stop();
    ClearRecvie();
}

void ClientSocket::Dispose() {
    Closed();
    recvieCallbacks.clear();
    // Tells a `HandleMsg` that is running, when a listener calls this, to drop the chain it holds
    // for the current id.
    ++m_listenersVersion;
    JoinFinishedThreads();
}

std::shared_ptr<SocketSession> ClientSocket::CurrentSession() const {
    std::lock_guard lock(m_sessionMutex);
    return m_session;
}

void ClientSocket::Fail(const std::shared_ptr<SocketSession>& session, std::string_view prefix,
                        std::string_view message) {
    // A session already stopped was closed on purpose or has reported its failure, so nothing more
    // is said.
    if (session->Stopped()) return;
    bool current;
    {
        std::lock_guard lock(m_sessionMutex);
        current = m_session == session;
    }
    // The connection has been replaced: its thread stops its own session and leaves the new one
    // and the pending texts alone.
    if (!current) {
        session->Stop();
        return;
    }
    SetError(std::string(prefix) + std::string(message) + "\n");
    Closed();
}

void ClientSocket::ClearRecvie() {
    // List, read position and counters describe the same bytes and are reset together under the
    // lock.
    std::lock_guard lock(RecLocker);
    recvieList.clear();
    m_recvieAt = 0;
    m_recvieFrames = 0;
    m_queuedBytes = 0;
    m_queuedCount.store(0);
}

// ---- threads ---------------------------------------------------------------------------------

void ClientSocket::StartThread(std::function<void()> body) {
    auto worker = std::make_unique<Worker>();
    worker->done = std::make_shared<std::atomic<bool>>(false);
    worker->thread = std::thread([this, body = std::move(body), done = worker->done] {
        body();
        // The flag is set before the count goes up, so whoever sees the count finds the flag set
        // too.
        done->store(true);
        m_finishedWorkers.fetch_add(1);
    });
    std::lock_guard lock(m_workersMutex);
    m_workers.push_back(std::move(worker));
}

void ClientSocket::JoinFinishedThreads() {
    // Spares the lock and the scan in the usual case, since `Run` calls this each time.
    if (m_finishedWorkers.load() == 0) return;
    std::vector<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard lock(m_workersMutex);
        // A partition keeps the finished workers whole at the tail, where they can be moved out
        // and joined; a plain remove would leave that tail unspecified.
        auto split = std::stable_partition(m_workers.begin(), m_workers.end(),
                                           [](const auto& worker) { return !worker->done->load(); });
        std::move(split, m_workers.end(), std::back_inserter(finished));
        m_workers.erase(split, m_workers.end());
    }
    // The count may dip below zero for a moment. If one worker is counted and a second has just
    // set its flag, 1 - 2 gives -1 until the second adds its 1.
    m_finishedWorkers.fetch_sub(static_cast<int>(finished.size()));
    // Joined without the lock, so `StartThread` on other threads is not held up.
    for (auto& worker : finished) worker->thread.join();
}

int ClientSocket::RunningThreads() const {
    std::lock_guard lock(m_workersMutex);
    return static_cast<int>(std::count_if(m_workers.begin(), m_workers.end(),
                                          [](const auto& worker) { return !worker->done->load(); }));
}

// Collects all frames of one read in `pending` and queues them under a single lock. Large-message
// texts and the delay are handled after that, so the frames do not wait for the logging.
void ClientSocket::ReceiveLoop(std::shared_ptr<SocketSession> session) {
    std::vector<std::uint8_t> buffer(kReadChunk);
    std::vector<std::uint8_t> pending;
    std::size_t frames = 0;
    std::vector<std::string> large;
    std::int64_t bytes = 0;
    bool delayAnswer = false;
    const auto onFrame = [&](std::span<const std::uint8_t> frame, std::int32_t packSize) {
        if (packSize < MsgSaving::MsgHeadLen) {
            Log::Error(*ProtoMsg::FrameProblem(packSize, frame.size()));
            return;
        }
        // The delay is computed once per read, after the loop over its frames, however many of
        // them match.
        if (ReadBigEndian(frame, 0, 4) == 2) delayAnswer = true;
        if (packSize > ReceiveSizeWaring.load()) large.push_back(ProtoMsg::TextOf(frame, packSize));
        // Each frame is stored behind its length in the machine's byte order: a `packSize` of 10
        // adds 14 bytes. `TakeFrames` reads back exactly `packSize` bytes, so the frame must have
        // that many.
        const std::uint32_t length = static_cast<std::uint32_t>(packSize);
        const auto* lengthBytes = reinterpret_cast<const std::uint8_t*>(&length);
        pending.insert(pending.end(), lengthBytes, lengthBytes + sizeof length);
        pending.insert(pending.end(), frame.begin(), frame.end());
        bytes += packSize;
        ++frames;
    };
    std::string error;
    while (!session->Stopped()) {
        {
            // While the queue is over its bound, TCP holds the rest back; the next dispatch (or
            // the end of a pass) lets this thread read on.
            std::unique_lock lock(RecLocker);
            if (m_queuedBytes > session->Limits().receiveQueueBytes) {
                m_queueSpace.wait_for(lock, kReceivePass);
                continue;
            }
        }
        // Does not block, so the loop gets back to its `Stopped` test after at most a short wait.
        const ssize_t n = recv(session->Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            // On a framing error `Feed` returns false with `error` set; the frames it delivered
            // before that are still queued before the loop ends.
            const bool fed =
                session->assembler.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), onFrame, error);
            QueueFrames(*session, pending, frames, bytes);
            bytes = 0;
            frames = 0;
            // Ticks to milliseconds: a difference of 250000 gives 25.
            if (delayAnswer) mDelayTime.store(static_cast<float>((NowTicks() - mSendTime.load()) / 10000));
            delayAnswer = false;
            for (const std::string& text : large) Log::Error("msg size error, packSize=" + text);
            large.clear();
            if (!fed) break;
            continue;
        }
        if (n == 0) {
            // The server's last messages are dispatched before the close returns what is queued.
            while (QueuedCount() > 0 && !session->SleepFor(kReceivePass)) {
            }
            error = "the server closed the connection";
            break;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            session->Wait(POLLIN, static_cast<int>(kReceivePass.count()));
            continue;
        }
        error = SystemError(errno);
        break;
    }
    // Leaving because the session was stopped is no failure and sets no error.
    if (!session->Stopped()) Fail(session, "ReceiveSorket: ", error);
}

void ClientSocket::QueueFrames(const SocketSession& session, std::vector<std::uint8_t>& pending, std::size_t frames,
                              std::int64_t bytes) {
    if (frames == 0) return;
    {
        std::lock_guard lock(RecLocker);
        // A stopped connection's last frames must not reach the next one.
        if (!session.Stopped()) {
            // An empty list also lands here, as both sides are 0.
            if (m_recvieAt == recvieList.size()) {
                // All taken: hand the read over whole and keep the old buffer for the next one.
                recvieList.swap(pending);
                m_recvieAt = 0;
            } else {
                // Moves the unread rest to the front only once more than half has been taken, so
                // less is copied than is freed: with 1000 bytes and a position of 600, 400 bytes
                // move.
                if (m_recvieAt > recvieList.size() / 2) {
                    recvieList.erase(recvieList.begin(), recvieList.begin() + static_cast<std::ptrdiff_t>(m_recvieAt));
                    m_recvieAt = 0;
                }
                recvieList.insert(recvieList.end(), pending.begin(), pending.end());
            }
            m_recvieFrames += frames;
            // Counts frame bytes without the 4-byte lengths; `TakeFrames` subtracts the same
            // measure.
            m_queuedBytes += bytes;
            // An atomic copy of the count, for readers that do not take the lock.
            m_queuedCount.store(m_recvieFrames);
        }
    }
    // After a swap this holds the old, already dispatched bytes, which must not be queued again.
    pending.clear();
}

void ClientSocket::HurtBeatLoop(std::shared_ptr<SocketSession> session) {
    if (!_connected.load()) return;
    // `SleepFor` returns true when the session stops, which ends the loop without waiting out the
    // interval.
    while (!session->SleepFor(kHurtBeatInterval)) {
        // With a cached frame the time is left to the session, which gets `mSendTime` along with
        // the frame in `SendHurtBeatPack`.
        if (!HasCachedHurtBeat()) mSendTime.store(NowTicks());
        SendHurtBeat(false);
        if (!_connected.load()) break;
    }
}

void ClientSocket::WriteLoop(std::shared_ptr<SocketSession> session) {
    SocketSession::Chunk chunk;
    std::string error;
    while (session->TakeNext(chunk)) {
        // The chunk brings the prefix of its error text, so a failed write names the call that
        // queued it.
        if (!WriteAll(*session, *chunk.bytes, error)) return Fail(session, chunk.prefix, error);
        session->Written(chunk.bytes->size());
        // Lets go of the frame now instead of holding it until another chunk replaces it.
        chunk.bytes.reset();
    }
}

// ---- sending ---------------------------------------------------------------------------------

std::int32_t ClientSocket::NextMsgId() {
    std::int32_t id = _msgId.load();
    // Ids run from 2 to 1001: 1000 is followed by 1001, and 1001 is set back to 1 and returned as
    // 2.
    if (id > 1000) id = 1;
    ++id;
    _msgId.store(id);
    return id;
}

bool ClientSocket::HasCachedHurtBeat() const { return m_hurtBeatCached.load(); }

// The script action that builds the first frame runs only with `onMainThread` true, as `Run`
// passes it. The hurt beat thread passes false and can send nothing but the cached frame.
void ClientSocket::SendHurtBeat(bool onMainThread) {
    if (!_connected.load()) return;
    try {
        std::shared_ptr<const Bytes> frame;
        {
            std::lock_guard lock(m_hurtBeatMutex);
            // Only the pointer is copied under the lock; the bytes are constant, so sending needs
            // no lock.
            frame = hurtBeatMsg;
        }
        if (frame) SendHurtBeatPack(frame);
        else if (onMainThread && hurtBeatAction) hurtBeatAction();
    } catch (const std::exception& e) {
        SetError(std::string("SendHurtBeat: ") + e.what() + "\n");
        Closed();
    }
}

void ClientSocket::SendHurtBeatPack(const std::shared_ptr<const Bytes>& frame) {
    // The local copy keeps the session alive even if `Closed` runs before the frames are queued.
    std::shared_ptr<SocketSession> session = CurrentSession();
    if (!session || !_connected.load()) return;
    // The blocking write and the asynchronous one of the original design: two frames in a row.
    if (!session->Enqueue({{frame, "SendHurtBeatPack: "}, {frame, "SendCallback: "}}, &mSendTime, NowTicks()))
        Fail(session, "SendHurtBeatPack: ",
             "more than " + std::to_string(session->Limits().sendQueueBytes) + " bytes wait to be written");
}

void ClientSocket::LuaSend(std::uint16_t cmd, const Bytes& serializedString, const Vela::Engine::Callback<void()>&,
                           bool, bool) {
    if (!_connected.load()) return;
    if (cmd == hurtbeatCmd) {
        std::shared_ptr<const Bytes> frame;
        {
            std::lock_guard lock(m_hurtBeatMutex);
            // The frame is built from the first call's string. While it is cached, later calls
            // send it again and their own string is not used.
            if (!hurtBeatMsg) {
                std::unique_ptr<MsgSaving> record = MsgSavingPool.New();
                record->SetMsgSaving(cmd, std::span<const std::uint8_t>(serializedString), NextMsgId());
                hurtBeatMsg = std::make_shared<const Bytes>(record->GetMsg());
                // From here on `Run` no longer asks `hurtBeatAction` for a frame.
                m_hurtBeatCached.store(true);
                record->Clear();
                MsgSavingPool.Store(std::move(record));
            }
            frame = hurtBeatMsg;
        }
        SendHurtBeatPack(frame);
        return;
    }
    std::unique_ptr<MsgSaving> record = MsgSavingPool.New();
    record->SetMsgSaving(cmd, std::span<const std::uint8_t>(serializedString), NextMsgId());
    SendMsg(std::move(record));
}

// Encodes the value on the calling thread. An encoding error goes to the caller as an exception,
// while an exception inside `SendMsg` becomes a pending error and closes the connection.
void ClientSocket::Send(std::uint16_t protoType, const Vela::Engine::FieldValue& msg,
                        const Vela::Engine::Callback<void()>&, bool, bool) {
    if (!_connected.load()) return;
    std::unique_ptr<MsgSaving> record = MsgSavingPool.New();
    try {
        record->SetMsgSaving(protoType, msg, NextMsgId());
    } catch (...) {
        // The record goes back to the pool emptied, so a failed message leaves nothing behind for
        // the next user.
        record->Clear();
        MsgSavingPool.Store(std::move(record));
        throw;
    }
    SendMsg(std::move(record));
}

void ClientSocket::SendMsg(std::unique_ptr<MsgSaving> record) {
    try {
        // The session needs bytes of its own, since the record is returned to the pool before the
        // write loop gets to them.
        auto frame = std::make_shared<const Bytes>(record->GetMsg());
        record->Clear();
        // Read while the record is still held; the move on the next line leaves the pointer null.
        const std::uint16_t protoId = record->ProtoId;
        MsgSavingPool.Store(std::move(record));
        if (AppConst::DebugMode && msgNameFunc) msgNameFunc(protoId, true);
        std::shared_ptr<SocketSession> session = CurrentSession();
        if (!session || !_connected.load()) return;
        // False means the send queue is over its limit, which is treated as a lost connection
        // instead of dropping a single message.
        if (!session->Enqueue({{frame, "SendCallback: "}}))
            Fail(session, "SendMsg: ",
                 "more than " + std::to_string(session->Limits().sendQueueBytes) + " bytes wait to be written");
    } catch (const std::exception& e) {
        SetError(std::string("SendMsg: ") + e.what() + "\n");
        Closed();
    }
}

// ---- the frame step --------------------------------------------------------------------------

void ClientSocket::Run() {
    ++m_runs;
    JoinFinishedThreads();
    // Until a frame is cached, every step on an open connection gives `hurtBeatAction` the chance
    // to produce it through `LuaSend`.
    if (!HasCachedHurtBeat()) SendHurtBeat(true);
    HandleMsg();
    std::optional<std::string> warning;
    std::optional<std::string> error;
    {
        std::lock_guard lock(m_textMutex);
        // Swapping takes the texts and leaves both empty, so each is logged once, and the logging
        // happens outside the lock.
        warning.swap(waringMsg);
        error.swap(errorMsg);
    }
    if (warning) Log::Warning(*warning);
    if (error) Log::Error(*error);
}

void ClientSocket::HandleMsg() {
    // A quick look without the lock for steps with nothing to do; the count is read again under
    // it.
    if (m_queuedCount.load() == 0) return;
    int n;
    {
        std::lock_guard lock(RecLocker);
        n = static_cast<int>(m_recvieFrames);
        if (n == 0) return;
        if (handleMsgLimit && n > minCountPerFrame) {
            // Spreads a backlog over several steps. With a minimum of 5, a maximum of 50 and a
            // rate of 30, 600 queued frames give 20, 60 give 5 and 3000 give 50. A rate of 0 falls
            // back to the minimum.
            const int q = _perFrameRate != 0 ? n / _perFrameRate : 0;
            n = q < minCountPerFrame ? minCountPerFrame : std::min(q, maxCountPerFrame);
        }
        if (n > recvieArrLen) {
            // Grows with a third to spare, so a slowly rising load does not resize at each step:
            // 300 frames make room for 400.
            recvieArrLen = n + n / 3;
            recvieArr.resize(static_cast<std::size_t>(recvieArrLen));
        }
        TakeFrames(n);
    }
    // The queue has shrunk, so a receive loop held at its bound can go on at once.
    m_queueSpace.notify_one();
    std::string failure;
    // Runs of one protocol id look their chain up once; any change to the listeners looks again.
    std::int64_t chainId = -1;
    std::uint64_t chainVersion = 0;
    ProtoCallbackEvent::Listeners listeners;
    // The batch has left the queue already, so if a listener closes the connection, the remaining
    // frames are still dispatched.
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<ProtoMsg> record = std::move(recvieArr[static_cast<std::size_t>(i)]);
        // Frames with ids 7, 7, 9 cause two lookups, as long as no listener changes the
        // registrations in between.
        if (record->ProtoId != chainId || chainVersion != m_listenersVersion) {
            auto found = recvieCallbacks.find(record->ProtoId);
            // Held here: the listeners may change (even all go, Dispose) while they run.
            listeners = found != recvieCallbacks.end() ? found->second->Snapshot() : nullptr;
            chainId = record->ProtoId;
            chainVersion = m_listenersVersion;
        }
        if (listeners && !listeners->empty()) {
            if (AppConst::DebugMode && msgNameFunc) msgNameFunc(record->ProtoId, true);
            failure.clear();
            if (!ProtoCallbackEvent::Invoke(*listeners, record->Bytes, failure) && !failure.empty())
                Log::Error("ClientSocket: a listener of protocol " + std::to_string(record->ProtoId) +
                           " failed: " + failure);
        }
        m_dispatched.push_back(std::move(record));
    }
    // Records return to the pool only after the loop, since the listeners were given their `Bytes`
    // by reference to the record.
    protoMsgPool.StoreAll(m_dispatched);
}

// Needs `RecLocker` held and `n` no larger than `m_recvieFrames`. Each round reads a length and
// then that many bytes: frames of 6 and 10 bytes move the position from 0 to 10 and on to 24.
void ClientSocket::TakeFrames(int n) {
    protoMsgPool.TakeUpTo(m_taken, static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::uint32_t length;
        // Copied bytewise, because a length can start at any offset and need not be aligned.
        std::copy_n(recvieList.data() + m_recvieAt, sizeof length, reinterpret_cast<std::uint8_t*>(&length));
        m_recvieAt += sizeof length;
        std::unique_ptr<ProtoMsg> record;
        // The pool may have given fewer records than asked for; the rest are requested one at a
        // time.
        if (!m_taken.empty()) {
            record = std::move(m_taken.back());
            m_taken.pop_back();
        } else {
            record = protoMsgPool.New();
        }
        // The receive thread let only frames of 6 bytes or more through.
        record->SetProtoMsg(std::span(recvieList.data() + m_recvieAt, length), static_cast<std::int32_t>(length));
        m_recvieAt += length;
        m_queuedBytes -= static_cast<std::int64_t>(length);
        recvieArr[static_cast<std::size_t>(i)] = std::move(record);
    }
    m_recvieFrames -= static_cast<std::size_t>(n);
    // With everything taken, the list starts over at 0 but keeps its memory.
    if (m_recvieAt == recvieList.size()) {
        recvieList.clear();
        m_recvieAt = 0;
    }
    m_queuedCount.store(m_recvieFrames);
}

// Applies from the next `HandleMsg`; the three numbers matter only while `limit` is true.
void ClientSocket::SetHandleMsg(bool limit, int maxCount, int minCount, int perFrameRate) {
    handleMsgLimit = limit;
    maxCountPerFrame = maxCount;
    minCountPerFrame = minCount;
    _perFrameRate = perFrameRate;
}

std::size_t ClientSocket::QueuedCount() const { return m_queuedCount.load(); }

// ---- listeners -------------------------------------------------------------------------------

void ClientSocket::AddEventListener(std::uint32_t name, ProtoListener e) {
    // Makes a dispatch in progress look its chain up again, so a listener added by another one
    // already gets the next frame of the batch.
    ++m_listenersVersion;
    auto& chain = recvieCallbacks[name];
    if (!csMsgTypes.contains(name)) {
        chain = std::make_shared<ProtoCallbackEvent>();
        csMsgTypes[name] = true;
    }
    // After `Dispose` the name is still in `csMsgTypes` but its chain is gone, so the map has just
    // made a null entry.
    if (!chain) chain = std::make_shared<ProtoCallbackEvent>();
    chain->Add(std::move(e));
}

void ClientSocket::RemoveEventListener(std::uint32_t name, const ProtoListener& e) {
    ++m_listenersVersion;
    auto found = recvieCallbacks.find(name);
    // The chain stays in the map even when its last listener goes; `HandleMsg` skips empty ones.
    if (found != recvieCallbacks.end()) found->second->Remove(e);
}

// Uses the same map as `AddEventListener`, so both kinds of listener for an id share one chain and
// one way of removal.
void ClientSocket::AddLuaEventListener(std::uint16_t name, ProtoListener e) {
    ++m_listenersVersion;
    auto& chain = recvieCallbacks[name];
    if (!chain) chain = std::make_shared<ProtoCallbackEvent>();
    chain->Add(std::move(e));
}

void ClientSocket::RemoveLuaEventListener(std::uint16_t name, const ProtoListener& e) { RemoveEventListener(name, e); }

std::size_t ClientSocket::ListenerCount(std::uint32_t name) const {
    auto found = recvieCallbacks.find(name);
    return found == recvieCallbacks.end() ? 0 : found->second->Count();
}

std::int32_t ClientSocket::ReadBytes(const Bytes& bytes, int offset, int count) {
    return ReadBigEndian(bytes, offset, count);
}

// ---- pending texts ---------------------------------------------------------------------------

void ClientSocket::SetError(std::string text) {
    // Any thread may call this. One text is held at a time, so of several errors between two `Run`
    // calls the latest is logged.
    std::lock_guard lock(m_textMutex);
    errorMsg = std::move(text);
}

void ClientSocket::SetWarning(std::string text) {
    std::lock_guard lock(m_textMutex);
    waringMsg = std::move(text);
}

}  // namespace Core::Net
