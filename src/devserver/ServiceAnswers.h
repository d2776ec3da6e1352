#pragma once
// What the game-service endpoints answer (docs/devserver.md has the table), apart from HTTP
// itself: GameServices hands each request's parameters here. Answers are JSON objects with a
// "code" (0 ok, 1 bad signature, 2 bad request, 3 time outside the window, 4 order already
// checked) and a "msg"; the address echo is plain text.
//
// Called from the HTTP server's worker threads: the only state that changes, the payment orders
// already checked, has its own lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "devserver/Signature.h"
#include "devserver/WordFilter.h"

namespace Vela::DevServer {

class ConfirmedLogins;

struct ServiceAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

struct ServiceKeys {
    std::string sign;  // login check, word filter (GET), data report
    std::string pay;   // payment check
};

class ServiceAnswers {
public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970
    using LogLine = std::function<void(const std::string&)>;

    ServiceAnswers(ServiceKeys keys, WordFilter words, ConfirmedLogins& logins, LogLine log,
                   Clock clock = {});

    ServiceAnswer LoginCheck(const QueryParameters& query);
    ServiceAnswer PayCheck(const QueryParameters& query);
    ServiceAnswer DirtyCheck(const QueryParameters& query) const;     // signed GET
    ServiceAnswer DirtyCheckForm(const QueryParameters& form) const;  // form POST, unsigned
    ServiceAnswer ChatCheck(const QueryParameters& query) const;      // GET, unsigned
    ServiceAnswer Report(const QueryParameters& query) const;
    ServiceAnswer AddressEcho(std::string_view remoteAddress) const;

    // How far a request's "time" may be from the server's clock.
    static constexpr std::int64_t kTimeWindowSeconds = 600;

private:
    // Empty when the request is signed and fresh; otherwise the answer that refuses it.
    std::string RefuseUnsigned(const QueryParameters& query, std::string_view key) const;
    std::string FilterAnswer(const QueryParameters& parameters) const;

    ServiceKeys m_keys;
    WordFilter m_words;
    ConfirmedLogins& m_logins;
    LogLine m_log;
    Clock m_clock;
    std::mutex m_ordersLock;  // guards m_orders
    std::set<std::string> m_orders;
};

}  // namespace Vela::DevServer
