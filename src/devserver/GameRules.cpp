/*
 * Decides what each decoded frame leads to. Handle picks a branch by protocol id; the branch
 * checks the request and then answers the sender, visits the connected clients or starts a flood.
 * Login fills in the connection's PlayerSession, which Chat later reads to decide who may speak,
 * under which name, and who hears it. Faulty requests get an error push through Refuse, except in
 * Login, which reports its faults in its own answer.
 */
#include "devserver/GameRules.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "devserver/ConfirmedLogins.h"
#include "devserver/GameMessages.h"
#include "devserver/PlayerText.h"
#include "devserver/Protocol.h"

namespace Vela::DevServer {

namespace {

constexpr std::size_t kMaxAccountBytes = 64;
constexpr std::size_t kMaxChatBytes = 512;
// The refusal text in Chat spells these names out, so a new channel has to be added there as well.
constexpr std::string_view kChatChannels[] = {"world", "guild", "team"};

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Going through uint8_t keeps a byte such as 0xFF from being sign-extended over the higher bytes.
std::uint32_t ReadUint32(const char* at) {
    return (std::uint32_t(std::uint8_t(at[0])) << 24) | (std::uint32_t(std::uint8_t(at[1])) << 16) |
           (std::uint32_t(std::uint8_t(at[2])) << 8) | std::uint32_t(std::uint8_t(at[3]));
}

// A role id that stays the same for an account while the server runs elsewhere too (FNV-1a),
// positive and below 2^53 so that scripts holding it as a double lose nothing.
std::int64_t RoleIdOf(std::string_view account) {
    std::uint64_t hash = 1469598103934665603ull;
    // Reading the account as unsigned char gives bytes above 127 the same value whether or not
    // plain char is signed, so the id does not depend on the platform.
    for (unsigned char c : account) hash = (hash ^ c) * 1099511628211ull;
    // The mask keeps the low 53 bits, and the final 1 makes the result odd and so never 0, the
    // value an unset roleId has. Hashes that differ only in the lowest bit give the same id: 6 and
    // 7 both become 7.
    return static_cast<std::int64_t>(hash & ((std::uint64_t(1) << 53) - 1)) | 1;
}

void Refuse(Connection& client, ErrorCode code, std::uint16_t protoId, std::string_view text) {
    client.Send(Protocol::kError, Protocol::kPushMsgId, ErrorNoticeBody(code, protoId, text));
}

}  // namespace

void GameRules::Handle(Connection& from, const Frame& frame) {
    switch (frame.protoId) {
        case Protocol::kHeartbeat:
            from.Send(Protocol::kHeartbeat, Protocol::kHeartbeatAnswerMsgId,
                      HeartbeatAnswerBody(frame.body, NowMs()));
            return;
        case Protocol::kEcho:
            // The body is a view into the reader's buffer and stays valid for this call, as the
            // next Feed has not run yet.
            from.Send(Protocol::kEcho, Protocol::kPushMsgId, frame.body);
            return;
        case Protocol::kBroadcast:
            // The sender is among the visited clients and gets its own broadcast back, and no
            // login is needed to receive one.
            m_forEachClient([&](Connection& client) {
                client.Send(Protocol::kBroadcast, Protocol::kPushMsgId, frame.body);
            });
            return;
        case Protocol::kLogin:
            Login(from, frame);
            return;
        case Protocol::kFlood:
            Flood(from, frame);
            return;
        case Protocol::kChat:
            Chat(from, frame);
            return;
        default:
            Refuse(from, ErrorCode::BadRequest, frame.protoId,
                   "unknown protocol id " + std::to_string(frame.protoId));
    }
}

void GameRules::Login(Connection& from, const Frame& frame) {
    LoginAnswer answer;
    answer.serverTime = NowMs();
    const auto request = ParseLoginRequest(frame.body);
    if (!request) {
        answer.code = ErrorCode::BadRequest;
    } else if (!CheckPlayerText(request->account, kMaxAccountBytes).empty()) {
        answer.code = ErrorCode::BadRequest;
    } else if (!m_logins.Matches(request->account, request->token)) {
        answer.code = ErrorCode::BadPassword;
    } else {
        answer.roleId = RoleIdOf(request->account);
        answer.name = request->account;
        answer.notice = "Welcome to the Vela sample server";
        unsigned char key[16];
        if (RAND_bytes(key, sizeof key) == 1)
            answer.sessionKey.assign(reinterpret_cast<char*>(key), sizeof key);
        // The session changes only on this path: a failed login on a connection that is already
        // logged in leaves the earlier player in place.
        PlayerSession& session = from.Session();
        session.loggedIn = true;
        session.name = answer.name;
        session.roleId = answer.roleId;
    }
    from.Send(Protocol::kLoginAnswer, Protocol::kPushMsgId, LoginAnswerBody(answer));
}

void GameRules::Flood(Connection& from, const Frame& frame) {
    if (frame.body.size() != 8) {
        Refuse(from, ErrorCode::BadRequest, frame.protoId,
               "a flood request is 8 bytes (count, size), not " + std::to_string(frame.body.size()));
        return;
    }
    // A connection runs one flood at a time; a second request is refused and does not replace the
    // first.
    if (from.Flooding()) {
        Refuse(from, ErrorCode::BadRequest, frame.protoId, "a flood is already running");
        return;
    }
    // Both numbers are big-endian: 00 00 00 03 00 00 01 00 asks for 3 frames with bodies of 256
    // bytes.
    const std::uint32_t count = ReadUint32(frame.body.data());
    const std::uint32_t size = ReadUint32(frame.body.data() + 4);
    const std::size_t maxSize = m_maxFloodBodySize;
    // Only the size is bounded here, since one frame has to fit the output bound. The count may be
    // large because the frames are made as the socket takes them.
    if (size > maxSize) {
        Refuse(
            from, ErrorCode::BadRequest, frame.protoId,
            "flood frame size " + std::to_string(size) + " is above the bound of " + std::to_string(maxSize));
        return;
    }
    from.StartFlood(count, size);
}

void GameRules::Chat(Connection& from, const Frame& frame) {
    const PlayerSession& session = from.Session();
    if (!session.loggedIn) {
        Refuse(from, ErrorCode::NotLoggedIn, frame.protoId, "chat needs a login first");
        return;
    }
    const auto request = ParseChatMessage(frame.body);
    if (!request) {
        Refuse(from, ErrorCode::BadRequest, frame.protoId, "the chat request does not decode");
        return;
    }
    if (std::string fault = CheckPlayerText(request->text, kMaxChatBytes); !fault.empty()) {
        Refuse(from, ErrorCode::BadRequest, frame.protoId, "the chat text " + fault);
        return;
    }
    if (std::find(std::begin(kChatChannels), std::end(kChatChannels), request->channel) ==
        std::end(kChatChannels)) {
        Refuse(from, ErrorCode::BadRequest, frame.protoId, "the chat channel is not world, guild or team");
        return;
    }
    // The sender is the player logged in on this connection, whatever the message claims.
    ChatMessage message{request->channel, session.name, request->text, NowSeconds()};
    // The body is serialised once and the same bytes go to each logged-in client, the sender
    // included.
    const std::string body = ChatMessageBody(message);
    m_forEachClient([&](Connection& client) {
        if (client.Session().loggedIn) client.Send(Protocol::kChat, Protocol::kPushMsgId, body);
    });
}

}  // namespace Vela::DevServer
