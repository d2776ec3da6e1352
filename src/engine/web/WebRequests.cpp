/*
 * Keeps the running web transfers in a list and in one libcurl multi handle, and moves them on
 * from the main thread. Send pairs a request, which the caller holds, with a transfer that
 * collects the answer, and Poll later hands the result from one to the other. Entries leave
 * through Take, which keeps the list and the multi handle in step. A request is completed after
 * its entry has left the list.
 */
#include "engine/web/WebRequests.h"

#include <stdexcept>

#include "engine/core/MainThread.h"
#include "engine/web/WebTransfer.h"

namespace Vela::Engine {

// hasOwner tells a request sent without an owner, which Poll leaves running, from one whose owner
// no longer resolves, which it cancels.
struct WebRequests::Active {
    std::shared_ptr<WebRequest> request;
    std::unique_ptr<WebTransfer> transfer;
    ObjectId owner;
    bool hasOwner = false;
};

WebRequests::WebRequests() = default;

WebRequests::~WebRequests() {
    // Must come before the multi handle is cleaned up, because Take still uses it to remove the
    // remaining transfers.
    CancelAll();
    if (m_multi) curl_multi_cleanup(m_multi);
}

void WebRequests::CancelAll() {
    // Tests the list again after each Cancel, so a request sent from a completion callback is
    // cancelled as well.
    while (!m_transfers.empty()) {
        std::unique_ptr<Active> active = Take(m_transfers.size() - 1);
        active->request->Cancel();
    }
}

// libcurl is set up by the first request, so an engine that sends none never starts it.
CURLM* WebRequests::Multi() {
    if (m_multi) return m_multi;
    InitCurl();
    m_multi = curl_multi_init();
    if (!m_multi) throw std::runtime_error("libcurl could not make the engine's transfer set");
    return m_multi;
}

std::shared_ptr<WebRequest> WebRequests::Send(WebRequestSpec spec, Ref<Object> owner) {
    VELA_ASSERT_MAIN_THREAD();
    auto request = std::make_shared<WebRequest>(spec);
    auto transfer = std::make_unique<WebTransfer>(std::move(spec));
    // A refused transfer has no easy handle, so the test stops before Multi() and Finish reports
    // the refusal, not the code passed in. If libcurl declines the handle, CURLE_FAILED_INIT gives
    // the reason. Either way the request comes back finished and does not enter the list.
    if (!transfer->Easy() || curl_multi_add_handle(Multi(), transfer->Easy()) != CURLM_OK) {
        request->Finish(transfer->Finish(CURLE_FAILED_INIT, false));
        return request;
    }
    transfer->Watch().Restart();
    auto active = std::make_unique<Active>();
    active->request = request;
    active->transfer = std::move(transfer);
    active->owner = owner.Id();
    active->hasOwner = static_cast<bool>(owner);
    request->m_service = this;
    m_transfers.push_back(std::move(active));
    return request;
}

std::shared_ptr<WebRequest> WebRequests::Get(std::string url, Ref<Object> owner, WebRequestOptions options) {
    return Send(WebRequestSpec::Get(std::move(url), options), owner);
}

std::shared_ptr<WebRequest> WebRequests::Post(std::string url, std::string body, std::string contentType,
                                              Ref<Object> owner, WebRequestOptions options) {
    return Send(WebRequestSpec::Post(std::move(url), std::move(body), std::move(contentType), options),
                owner);
}

std::unique_ptr<WebRequests::Active> WebRequests::Take(size_t index) {
    std::unique_ptr<Active> active = std::move(m_transfers[index]);
    m_transfers.erase(m_transfers.begin() + static_cast<std::ptrdiff_t>(index));
    // The easy handle must leave the multi handle before the transfer is destroyed, as
    // ~WebTransfer cleans it up.
    curl_multi_remove_handle(m_multi, active->transfer->Easy());
    active->request->m_service = nullptr;
    return active;
}

void WebRequests::Abort(WebRequest& request) {
    for (size_t i = 0; i < m_transfers.size(); ++i) {
        if (m_transfers[i]->request.get() != &request) continue;
        std::unique_ptr<Active> active = Take(i);
        active->request->Cancel();
        return;
    }
}

void WebRequests::Poll() {
    VELA_ASSERT_MAIN_THREAD();
    if (m_transfers.empty()) return;
    int running = 0;
    curl_multi_perform(m_multi, &running);

    // What ended is taken out first and completed after: completion callbacks may start or abort
    // requests.
    struct Ended {
        std::unique_ptr<Active> active;
        CURLcode code = CURLE_OK;
        bool stalled = false;
        bool cancelled = false;
    };
    std::vector<Ended> ended;
    auto take = [&](CURL* easy, CURLcode code, bool stalled, bool cancelled) {
        for (size_t i = 0; i < m_transfers.size(); ++i)
            if (m_transfers[i]->transfer->Easy() == easy) {
                ended.push_back({Take(i), code, stalled, cancelled});
                return;
            }
    };
    int left = 0;
    // The handle and result are passed by value, since Take removes the easy handle and that
    // invalidates the message.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
        if (message->msg == CURLMSG_DONE) take(message->easy_handle, message->data.result, false, false);
    // Goes from the last index down because Take erases at i: with three transfers, taking 2
    // leaves 1 and 0 where they were.
    for (size_t i = m_transfers.size(); i-- > 0;) {
        Active& active = *m_transfers[i];
        if (active.hasOwner && !ObjectTable::Instance().Resolve(active.owner)) {
            ended.push_back({Take(i), CURLE_OK, false, true});
        } else if (active.transfer->Watch().Expired(active.transfer->Easy())) {
            ended.push_back({Take(i), CURLE_OPERATION_TIMEDOUT, true, false});
        } else {
            active.request->m_received = active.transfer->BytesReceived();
            active.request->m_total = active.transfer->TotalBytes();
            // The total is -1 while the length is unknown, and progress then stays as it was; 512
            // of 2048 bytes gives 0.25.
            if (active.request->m_total > 0)
                active.request->SetProgress(static_cast<float>(active.request->m_received) /
                                            static_cast<float>(active.request->m_total));
        }
    }
    for (Ended& e : ended) {
        WebRequest& request = *e.active->request;
        if (e.cancelled) {
            request.Cancel();
            continue;
        }
        // Read before Finish, which moves the body out of the transfer and with it the byte count.
        request.m_received = e.active->transfer->BytesReceived();
        request.m_total = e.active->transfer->TotalBytes();
        request.Finish(e.active->transfer->Finish(e.code, e.stalled));
    }
}

void WebRequests::WaitForActivity(std::chrono::milliseconds timeout) {
    // A non-empty list also means m_multi exists, since Send adds an entry only after Multi() has
    // returned.
    if (m_transfers.empty()) return;
    curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
}

}  // namespace Vela::Engine
