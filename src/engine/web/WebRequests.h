#pragma once
// The engine's web requests: every transfer in one libcurl multi handle that the engine polls once
// per frame on the main thread, just before tasks resume, so a request that completes in a frame
// resumes the tasks awaiting it in that frame's task phase. Completions, `OnCompleted` callbacks
// and progress all happen on the main thread; no other thread is involved.
//
//   Task Login(Component& host) {
//       auto request = Engine::Instance().Web().Get(url, Ref<Component>(&host));
//       co_await request;
//       if (!request->Succeeded()) { Log::Error(request->Error()); co_return; }
//       Use(request->Text());
//   }
//
// A request given an owner (a component or scene object) is cancelled at the first poll after the
// owner is destroyed. Requests still running when the engine ends complete as cancelled.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/web/WebRequest.h"

namespace Vela::Engine {

class WebTransfer;

class WebRequests {
public:
    WebRequests();
    ~WebRequests();
    WebRequests(const WebRequests&) = delete;
    WebRequests& operator=(const WebRequests&) = delete;

    // Main thread. A request refused before it starts (no URL, a header with a line break) is
    // returned done, with its error.
    std::shared_ptr<WebRequest> Send(WebRequestSpec spec, Ref<Object> owner = {});
    std::shared_ptr<WebRequest> Get(std::string url, Ref<Object> owner = {}, WebRequestOptions options = {});
    std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType,
                                     Ref<Object> owner = {}, WebRequestOptions options = {});

    // The engine's per-frame step: moves every transfer on without waiting, completes those that
    // ended, and cancels those whose owner is gone.
    void Poll();
    // Waits up to `timeout` for network activity of a running transfer (returns at once when none
    // runs). The program loop and tests call it between frames instead of spinning.
    void WaitForActivity(std::chrono::milliseconds timeout);
    size_t Running() const { return m_transfers.size(); }
    // Completes every running request as cancelled (engine teardown).
    void CancelAll();

private:
    friend class WebRequest;
    struct Active;
    void Abort(WebRequest& request);
    // Takes the transfer out of the multi handle and the list.
    std::unique_ptr<Active> Take(size_t index);
    CURLM* Multi();

    CURLM* m_multi = nullptr;
    std::vector<std::unique_ptr<Active>> m_transfers;
};

}  // namespace Vela::Engine
