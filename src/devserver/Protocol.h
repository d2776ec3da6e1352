#pragma once
// The sample game server's protocol ids (docs/devserver.md has the table with the bodies).
// A request and its answer share the id, except the login's.

#include <cstdint>

namespace Vela::DevServer::Protocol {

inline constexpr std::uint16_t kHeartbeat = 7;      // game.Heartbeat -> game.HeartbeatAnswer, msgId 2
inline constexpr std::uint16_t kError = 99;         // server -> client: game.ErrorNotice
inline constexpr std::uint16_t kLogin = 101;        // client -> server: game.LoginRequest
inline constexpr std::uint16_t kLoginAnswer = 102;  // server -> client: game.LoginAnswer
inline constexpr std::uint16_t kEcho = 110;         // any body, sent back as is
inline constexpr std::uint16_t kBroadcast = 111;    // any body, sent to every connected client
inline constexpr std::uint16_t kFlood = 112;        // count, size (big-endian unsigned 32-bit each)
inline constexpr std::uint16_t kFloodFrame = 113;   // server -> client: one frame of a flood
inline constexpr std::uint16_t kFloodEnd = 114;     // server -> client: after the last flood frame
inline constexpr std::uint16_t kChat = 201;         // game.ChatMessage, both ways: to every logged-in client

// The client takes a frame with msgId 2 as the heartbeat's answer and measures its delay from it,
// so only that answer carries 2; every other frame the server sends carries 0.
inline constexpr std::int32_t kHeartbeatAnswerMsgId = 2;
inline constexpr std::int32_t kPushMsgId = 0;

// Flood bounds: a frame body of at most 1 MiB (less when the server's output bound is below
// 4 MiB); the frames are made as the client reads them, so a flood never sits in memory whole.
inline constexpr std::uint32_t kMaxFloodBodySize = 1024 * 1024;

}  // namespace Vela::DevServer::Protocol
