/*
 * Turns protobuf bodies into the plain structs the game rules use, and back. Each parser goes
 * through ParseWhole and yields nullopt for a body that does not decode, so callers see either a
 * filled struct or none. The builders return serialised bytes that are ready to be a frame's body.
 * The functions keep no state of their own between calls, apart from protobuf's log handler, which
 * the first parse switches off.
 */
#include "devserver/GameMessages.h"

#include <google/protobuf/stubs/logging.h>

#include "chat.pb.h"
#include "common.pb.h"
#include "login.pb.h"

namespace Vela::DevServer {

namespace {

// The static's initialiser runs once, at the first parse for each message type, and the handler it
// sets applies to the whole process. The body must fit an int, which the frame bound sees to.
template <class Message>
bool ParseWhole(Message& message, std::string_view body) {
    // protobuf prints a line for every string that is not UTF-8: a client could fill the server's
    // log with them. A body that does not parse is answered as such instead.
    static const bool quiet = [] {
        google::protobuf::SetLogHandler(nullptr);
        return true;
    }();
    (void)quiet;
    return message.ParseFromArray(body.data(), static_cast<int>(body.size()));
}

}  // namespace

std::string HeartbeatAnswerBody(std::string_view requestBody, std::int64_t serverTimeMs) {
    game::Heartbeat request;
    game::HeartbeatAnswer answer;
    answer.set_server_time(serverTimeMs);
    // The seq is copied only after a successful parse, because a failed one may leave fields half
    // filled.
    if (ParseWhole(request, requestBody)) answer.set_seq(request.seq());
    return answer.SerializeAsString();
}

std::optional<LoginRequest> ParseLoginRequest(std::string_view body) {
    game::LoginRequest message;
    if (!ParseWhole(message, body)) return std::nullopt;
    LoginRequest request;
    request.account = message.account();
    request.token = message.token();
    request.deviceId = message.device_id();
    request.clientVersion = message.client_version();
    request.platform = message.platform();
    request.serverId = message.server_id();
    return request;
}

std::string LoginAnswerBody(const LoginAnswer& answer) {
    game::LoginAnswer message;
    // The cast relies on ErrorCode having the same numbers as game.ErrorCode, so the two must
    // change together.
    message.set_code(static_cast<game::ErrorCode>(answer.code));
    message.set_server_time(answer.serverTime);
    if (answer.code == ErrorCode::Ok) {
        // A fresh role of the sample game: enough fields filled for the scripts to show something.
        game::RoleInfo* role = message.mutable_role();
        role->set_role_id(answer.roleId);
        role->set_name(answer.name);
        role->set_level(1);
        role->set_job(1);
        role->set_gold(1000);
        role->mutable_position()->set_x(10.5f);
        role->mutable_position()->set_z(-3.25f);
        game::ItemInfo* potion = role->add_bag();
        // Item uids are derived from the role id, so role 7 gets potion 701. Role ids below 2^53
        // keep the product within 64 bits.
        potion->set_uid(answer.roleId * 100 + 1);
        potion->set_item_id(1001);
        potion->set_count(5);
        potion->set_quality(game::GREEN);
        (*role->mutable_currencies())["diamond"] = 100;
        role->add_titles("Newcomer");
        message.set_session_key(answer.sessionKey);
        if (!answer.notice.empty()) message.set_notice(answer.notice);
    }
    return message.SerializeAsString();
}

std::optional<ChatMessage> ParseChatMessage(std::string_view body) {
    game::ChatMessage message;
    if (!ParseWhole(message, body)) return std::nullopt;
    // Aggregate initialisation goes by position, so this order must follow the fields of
    // ChatMessage.
    return ChatMessage{message.channel(), message.sender(), message.text(), message.time()};
}

std::string ChatMessageBody(const ChatMessage& chat) {
    game::ChatMessage message;
    message.set_channel(chat.channel);
    message.set_sender(chat.sender);
    message.set_text(chat.text);
    message.set_time(chat.time);
    return message.SerializeAsString();
}

std::string ErrorNoticeBody(ErrorCode code, std::uint16_t protoId, std::string_view text) {
    game::ErrorNotice message;
    message.set_code(static_cast<game::ErrorCode>(code));
    message.set_proto_id(protoId);
    message.set_text(std::string(text));
    return message.SerializeAsString();
}

}  // namespace Vela::DevServer
