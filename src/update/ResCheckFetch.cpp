// The check's three ways of fetching a server text (ver.txt, files.txt, baseFile.txt). A fetch
// that fails — no connection, an error status, a stall beyond the limits — raises "NetError" and
// does not call its callback; the window then offers the retry.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/web/WebRequests.h"
#include "registry/TaskMgr.h"
#include "update/ResCheckLogic.h"

namespace Vela::Scence::Launch {

Engine::WebRequestOptions ResCheckLogic::FetchOptions(bool http10) const {
    Engine::WebRequestOptions options;
    options.connectTimeoutSeconds = m_limits.connectSeconds;
    options.stallTimeoutSeconds = m_limits.stallSeconds;
    if (http10) options.httpVersion = Engine::HttpVersion::Http10;
    return options;
}

std::optional<std::string> ResCheckLogic::FetchBlocking(const std::string& url, bool http10) const {
    Engine::WebResponse response = Engine::WebRequest::Fetch(url, FetchOptions(http10));
    if (!response.Ok()) {
        Engine::Log::Error(response.error);
        return std::nullopt;
    }
    return std::move(response.body);
}

void ResCheckLogic::Fetch(const std::string& url, TextCallback callback) {
    if (url.find(m_HttpsTag) != std::string::npos) DownloadResByHttps(url, std::move(callback));
    else DownloadResByWWW(url, std::move(callback));
}

void ResCheckLogic::Deliver(const std::optional<std::string>& text, const TextCallback& callback) {
    if (!text) {
        m_info.NetError();
        return;
    }
    if (callback) callback(*text);
}

void ResCheckLogic::DownloadResByHttps(const std::string& url, TextCallback callback) {
    Deliver(FetchBlocking(url, /*http10=*/true), callback);
}

void ResCheckLogic::DownloadResByWWWSyn(const std::string& url, TextCallback callback) {
    if (url.find(m_HttpsTag) != std::string::npos) DownloadResByHttps(url, std::move(callback));
    else Deliver(FetchBlocking(url, /*http10=*/false), callback);
}

void ResCheckLogic::DownloadResByWWW(const std::string& url, TextCallback callback) {
    FetchByEngine(url, [this, callback = std::move(callback)](std::optional<std::string> text) { Deliver(text, callback); });
}

void ResCheckLogic::FetchByEngine(std::string url, std::function<void(std::optional<std::string>)> done) {
    TaskMgr::StartTask([](std::string url, Engine::WebRequestOptions options,
                          std::function<void(std::optional<std::string>)> done) -> Engine::Task {
        // Owned by the task runner: leaving the runner's scene cancels the request with it.
        auto request = Engine::Engine::Instance().Web().Get(url, Engine::Ref<Engine::Object>(TaskMgr::gameEntry.Get()), options);
        co_await request;
        if (!request->Succeeded()) {
            Engine::Log::Error(request->Cancelled() ? "GET " + url + " was cancelled" : request->Error());
            done(std::nullopt);
            co_return;
        }
        done(request->Text());
    }(std::move(url), FetchOptions(false), std::move(done)));
}

}  // namespace Vela::Scence::Launch
