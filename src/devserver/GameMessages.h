#pragma once
// The protobuf bodies the sample server reads and writes (sample/Proto), behind plain structs so
// that protobuf's headers stay inside GameMessages.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::DevServer {

// Error codes of game.ErrorCode.
enum class ErrorCode : int {
    Ok = 0,
    BadPassword = 1,
    ServerFull = 2,
    Banned = 3,
    VersionTooOld = 4,
    BadRequest = 5,
    NotLoggedIn = 6
};

struct LoginRequest {
    std::string account;
    std::string token;
    std::string deviceId;
    std::string clientVersion;
    int platform = 0;
    std::int32_t serverId = 0;
};

struct LoginAnswer {
    ErrorCode code = ErrorCode::Ok;
    std::int64_t roleId = 0;
    std::string name;
    std::string sessionKey;
    std::int64_t serverTime = 0;
    std::string notice;
};

struct ChatMessage {
    std::string channel;
    std::string sender;
    std::string text;
    std::int64_t time = 0;  // seconds since 1970
};

// The heartbeat's answer: the server's time and the request's seq (0 when the request's body is
// not a game.Heartbeat; the answer is sent anyway, since the client only times it).
std::string HeartbeatAnswerBody(std::string_view requestBody, std::int64_t serverTimeMs);

// Empty when the body is not a whole, valid message.
std::optional<LoginRequest> ParseLoginRequest(std::string_view body);
std::string LoginAnswerBody(const LoginAnswer& answer);
std::optional<ChatMessage> ParseChatMessage(std::string_view body);
std::string ChatMessageBody(const ChatMessage& message);
std::string ErrorNoticeBody(ErrorCode code, std::uint16_t protoId, std::string_view text);

}  // namespace Vela::DevServer
