#pragma once
// The game services over HTTP that the sample's scripts call (login and payment checks, the word
// filters, the chat check, the address echo, the data report), on cpp-httplib, whose worker
// threads answer the requests. The answers themselves are ServiceAnswers'.
//
//   GameServices services(answers);
//   if (auto started = services.Start("127.0.0.1", 0); !started) Fail(started.Error());
//   Print(services.Port());
//   ...
//   services.Stop();   // also done by the destructor

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace Vela::DevServer {

class ServiceAnswers;

class GameServices {
public:
    explicit GameServices(ServiceAnswers& answers);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // Binds (port 0: a free one) and starts answering on a thread of its own.
    Engine::Status Start(const std::string& host, std::uint16_t port);
    std::uint16_t Port() const { return m_port; }
    void Stop();

private:
    struct Server;
    std::unique_ptr<Server> m_server;
    std::uint16_t m_port = 0;
};

}  // namespace Vela::DevServer
