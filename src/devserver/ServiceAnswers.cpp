/*
 * Turns request parameters into answers. LoginCheck, PayCheck and Report first check the form of
 * their parameters, then the signature and time, and act last; DirtyCheck checks the signature
 * before the content. The helpers hand back a refusal as a finished JSON body, and an empty string
 * means that the request may go on. The three filter endpoints share FilterAnswer and differ only
 * in whether a signature is asked for.
 */
#include "devserver/ServiceAnswers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "devserver/ConfirmedLogins.h"
#include "devserver/PlayerText.h"
#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace Vela::DevServer {

namespace {

enum Code { kOk = 0, kBadSign = 1, kBadRequest = 2, kStale = 3, kOrderSeen = 4 };

constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxContentBytes = 4096;
constexpr std::size_t kMaxTokenBytes = 256;
constexpr std::size_t kMaxOrders = 100000;

std::string Refusal(int code, std::string_view message) {
    return nlohmann::json{{"code", code}, {"msg", message}}.dump();
}

// The value of a parameter given exactly once; empty when it is missing or repeated.
std::optional<std::string> Single(const QueryParameters& parameters, std::string_view name) {
    std::optional<std::string> value;
    for (const auto& [key, text] : parameters)
        if (key == name) {
            // A second occurrence ends the search without a value, so a=1&a=2 is refused instead
            // of depending on which one is read.
            if (value) return std::nullopt;
            value = text;
        }
    return value;
}

// Empty when every name is given once and its value is fit to echo; otherwise the refusal.
std::string RefuseBadNames(const QueryParameters& parameters, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        const auto value = Single(parameters, name);
        if (!value) return Refusal(kBadRequest, std::string(name) + " is missing or given more than once");
        // Empty values are refused here too, because CheckPlayerText is called without allowEmpty.
        // The first bad name in list order decides the message.
        if (std::string fault = CheckPlayerText(*value, kMaxNameBytes); !fault.empty())
            return Refusal(kBadRequest, std::string(name) + " " + fault);
    }
    return {};
}

bool OrderIdFits(std::string_view order) {
    if (order.empty() || order.size() > kMaxNameBytes) return false;
    // std::isalnum is undefined for negative values, which a plain char above 127 can be, hence
    // the cast.
    for (char c : order)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Refusals go out with HTTP status 200 as well, so a client has to read "code" to tell them from a
// success.
ServiceAnswer Json(std::string body) {
    return ServiceAnswer{200, std::move(body), "application/json"};
}

}  // namespace

// `logins` is kept as a reference and must outlive this object; the other arguments are moved in.
ServiceAnswers::ServiceAnswers(ServiceKeys keys, WordFilter words, ConfirmedLogins& logins, LogLine log,
                               Clock clock)
    : m_keys(std::move(keys)),
      m_words(std::move(words)),
      m_logins(logins),
      m_log(std::move(log)),
      m_clock(std::move(clock)) {
    // An empty std::function throws when called, so a missing clock is replaced once here and
    // RefuseUnsigned can call m_clock without a test.
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

std::string ServiceAnswers::RefuseUnsigned(const QueryParameters& query, std::string_view key) const {
    const auto sign = Single(query, "sign");
    if (!sign) return Refusal(kBadRequest, "sign is missing or given more than once");
    const auto time = Single(query, "time");
    if (!time) return Refusal(kBadRequest, "time is missing or given more than once");
    const auto seconds = Engine::ParseDecimalInteger(*time, 0, std::numeric_limits<std::int64_t>::max() / 2);
    if (!seconds) return Refusal(kBadRequest, "time: " + seconds.Error());
    // The signature covers "time" as well, so an altered time is answered as a bad sign. Only a
    // request signed with the right key gets as far as the stale answer.
    if (!SignatureMatches(query, key, *sign)) return Refusal(kBadSign, "bad sign");
    const std::int64_t now = m_clock();
    // Both ends of the window are allowed: with the server at 10000, times 9400 to 10600 pass,
    // while 9399 and 10601 are stale.
    if (*seconds < now - kTimeWindowSeconds || *seconds > now + kTimeWindowSeconds)
        return Refusal(kStale, "time is more than 600 seconds from the server's");
    return {};
}

ServiceAnswer ServiceAnswers::LoginCheck(const QueryParameters& query) {
    if (std::string refusal = RefuseBadNames(query, {"account"}); !refusal.empty()) return Json(refusal);
    // The store SDK's token, when the client brings one; without it a token is issued.
    std::string token;
    // Single gives the same empty result for a missing and a repeated parameter, so presence is
    // tested on its own: no token is fine, two are refused.
    if (std::any_of(query.begin(), query.end(),
                    [](const auto& parameter) { return parameter.first == "token"; })) {
        const auto given = Single(query, "token");
        if (!given) return Json(Refusal(kBadRequest, "token is given more than once"));
        if (std::string fault = CheckPlayerText(*given, kMaxTokenBytes); !fault.empty())
            return Json(Refusal(kBadRequest, "token " + fault));
        token = *given;
    }
    // This has to come before Confirm, so that a request with a bad sign or a stale time confirms
    // no login.
    if (std::string refusal = RefuseUnsigned(query, m_keys.sign); !refusal.empty()) return Json(refusal);
    const std::string account = *Single(query, "account");
    // `token` is still empty when the client brought none. The answer carries the token that
    // Confirm returns, not the one from the query.
    const auto confirmed = m_logins.Confirm(account, token);
    if (!confirmed) return Json(Refusal(kBadRequest, "the server holds 100000 confirmed logins; restart it"));
    return Json(
        nlohmann::json{{"code", kOk}, {"msg", "ok"}, {"account", account}, {"token", *confirmed}}.dump());
}

ServiceAnswer ServiceAnswers::PayCheck(const QueryParameters& query) {
    if (std::string refusal = RefuseBadNames(query, {"account", "order", "amount"}); !refusal.empty())
        return Json(refusal);
    const std::string order = *Single(query, "order");
    // RefuseBadNames has already limited the length to 64 bytes; what this adds is the narrower
    // set of characters.
    if (!OrderIdFits(order))
        return Json(Refusal(kBadRequest, "order is not 1 to 64 letters, digits, _ or -"));
    const auto amount = Engine::ParseDecimalInteger(*Single(query, "amount"), 1, 1'000'000'000);
    if (!amount) return Json(Refusal(kBadRequest, "amount: " + amount.Error()));
    // Payments are checked under their own key, so a signature made with the login key does not
    // pass unless both keys are equal.
    if (std::string refusal = RefuseUnsigned(query, m_keys.pay); !refusal.empty()) return Json(refusal);
    {
        // An order is credited once: a replayed check is refused.
        std::lock_guard lock(m_ordersLock);
        // The lookup and the insert share one lock. If two threads bring the same order at once,
        // one inserts it and the other finds it here.
        if (m_orders.contains(order)) return Json(Refusal(kOrderSeen, "order already checked"));
        // A full set refuses new orders instead of dropping old ones, since a forgotten order
        // could be credited a second time.
        if (m_orders.size() == kMaxOrders)
            return Json(Refusal(kBadRequest, "the server holds 100000 checked orders; restart it"));
        // The order is recorded before the answer leaves, so a repeat gets code 4 even if the
        // first answer never arrived.
        m_orders.insert(order);
    }
    return Json(nlohmann::json{
        {"code", kOk},
        {"msg", "ok"},
        {"account", *Single(query, "account")},
        {"order", order},
        {"amount",
         *amount}}.dump());
}

std::string ServiceAnswers::FilterAnswer(const QueryParameters& parameters) const {
    const auto content = Single(parameters, "content");
    if (!content) return Refusal(kBadRequest, "content is missing or given more than once");
    // Empty content is allowed here, unlike names, and comes back empty and clean.
    if (std::string fault = CheckPlayerText(*content, kMaxContentBytes, true); !fault.empty())
        return Refusal(kBadRequest, "content " + fault);
    const std::string filtered = m_words.Filter(*content);
    // "clean" means that the filter changed nothing. dump() throws on invalid UTF-8 by default, so
    // the check above must stay ahead of this.
    return nlohmann::json{
        {"code", kOk}, {"msg", "ok"}, {"clean", filtered == *content}, {"content", filtered}}
        .dump();
}

ServiceAnswer ServiceAnswers::DirtyCheck(const QueryParameters& query) const {
    if (std::string refusal = RefuseUnsigned(query, m_keys.sign); !refusal.empty()) return Json(refusal);
    return Json(FilterAnswer(query));
}

ServiceAnswer ServiceAnswers::DirtyCheckForm(const QueryParameters& form) const {
    return Json(FilterAnswer(form));
}

ServiceAnswer ServiceAnswers::ChatCheck(const QueryParameters& query) const {
    return Json(FilterAnswer(query));
}

ServiceAnswer ServiceAnswers::Report(const QueryParameters& query) const {
    if (std::string refusal = RefuseBadNames(query, {"account", "event", "ip"}); !refusal.empty())
        return Json(refusal);
    if (std::string refusal = RefuseUnsigned(query, m_keys.sign); !refusal.empty()) return Json(refusal);
    // Without a log function the report is still checked and answered in the same way. The values
    // come from the request, so they are quoted before they join the line.
    if (m_log)
        m_log("report account=" + Engine::QuotedForLog(*Single(query, "account"), kMaxNameBytes) +
              " event=" + Engine::QuotedForLog(*Single(query, "event"), kMaxNameBytes) +
              " ip=" + Engine::QuotedForLog(*Single(query, "ip"), kMaxNameBytes));
    // With kOk the helper builds the plain success body, {"code":0,"msg":"ok"}.
    return Json(Refusal(kOk, "ok"));
}

ServiceAnswer ServiceAnswers::AddressEcho(std::string_view remoteAddress) const {
    return ServiceAnswer{200, std::string(remoteAddress), "text/plain"};
}

}  // namespace Vela::DevServer
