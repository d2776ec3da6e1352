#pragma once
// The sample game server's TCP side: one thread, one epoll set, any number of clients. Each
// client's frames are handled in order as they arrive (GameRules); answers are written as the
// client's socket takes them. What one client can make the server hold is bounded: the frame
// being assembled (the frame bound) and the bytes waiting for it (the output bound; a client that
// stops reading is dropped once it is passed). Floods are made as they are written.
//
//   GameServer server(options, logins);
//   if (auto listening = server.Listen(); !listening) Fail(listening.Error());
//   Print(server.Port());
//   server.Serve(stopFd);   // returns once stopFd is readable (a signalfd, an eventfd)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "devserver/GameRules.h"
#include "engine/core/Result.h"

namespace Vela::DevServer {

class Connection;
class ConfirmedLogins;

struct ServerOptions {
    std::string host = "127.0.0.1";  // an IPv4 address: the client speaks IPv4 only
    std::uint16_t port = 0;          // 0: a free port, chosen by the system
    std::size_t maxFrameLength = kDefaultMaxFrameLength;
    std::size_t maxOutputBytes = 8 * 1024 * 1024;
    std::size_t maxClients = 10000;
};

class GameServer {
public:
    GameServer(ServerOptions options, const ConfirmedLogins& logins);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    Engine::Status Listen();
    std::uint16_t Port() const { return m_port; }
    const std::string& Address() const { return m_address; }  // the IPv4 address listened on, as text

    // Serves clients until `stopFd` turns readable, then closes every connection.
    Engine::Status Serve(int stopFd);

private:
    void AcceptAll();
    void ReadFrom(Connection& client);
    void WriteTo(Connection& client);
    void WatchWrite(Connection& client);
    void FlushDirty();
    void Close(std::uint64_t id);
    void PauseAccepting(bool pause);

    ServerOptions m_options;
    GameRules m_rules;
    int m_listenFd = -1;
    int m_epollFd = -1;
    std::uint16_t m_port = 0;
    std::string m_address;
    bool m_acceptPaused = false;
    std::uint64_t m_nextId = 2;  // 0 and 1 mark the listening socket and the stop signal
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> m_clients;
    std::vector<std::uint64_t> m_dirty;
};

}  // namespace Vela::DevServer
