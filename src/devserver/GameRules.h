#pragma once
// What the sample game server does with each frame a client sends (the protocol ids are in
// Protocol.h): heartbeat, login, echo, broadcast, flood and chat.

#include <cstddef>
#include <functional>

#include "devserver/Connection.h"
#include "devserver/Frame.h"

namespace Vela::DevServer {

class ConfirmedLogins;

class GameRules {
public:
    // Calls its argument for every connected client that is not being dropped.
    using ForEachClient = std::function<void(const std::function<void(Connection&)>&)>;

    // `maxFloodBodySize`: the largest flood frame body a client may ask for.
    GameRules(const ConfirmedLogins& logins, std::size_t maxFloodBodySize, ForEachClient forEachClient)
        : m_logins(logins), m_maxFloodBodySize(maxFloodBodySize), m_forEachClient(std::move(forEachClient)) {}

    void Handle(Connection& from, const Frame& frame);

private:
    void Login(Connection& from, const Frame& frame);
    void Flood(Connection& from, const Frame& frame);
    void Chat(Connection& from, const Frame& frame);

    const ConfirmedLogins& m_logins;
    std::size_t m_maxFloodBodySize;
    ForEachClient m_forEachClient;
};

}  // namespace Vela::DevServer
