/*
 * Builds request descriptions, runs them blocking, and ends those that run as operations. A
 * blocking fetch sets up a transfer, runs it under that transfer's own stall watch and lets the
 * transfer turn the outcome into a response. An operation ends through Finish or Cancel, which
 * both record their result before completing.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/web/WebRequests.h"
#include "engine/web/WebTransfer.h"

namespace Vela::Engine {

std::string_view HttpMethodName(HttpMethod method) {
    return method == HttpMethod::Post ? "POST" : "GET";
}

WebRequestSpec WebRequestSpec::Get(std::string url, WebRequestOptions options) {
    WebRequestSpec spec;
    spec.url = std::move(url);
    spec.options = options;
    return spec;
}

WebRequestSpec WebRequestSpec::Post(std::string url, std::string body, std::string contentType,
                                    WebRequestOptions options) {
    WebRequestSpec spec;
    spec.method = HttpMethod::Post;
    spec.url = std::move(url);
    spec.body = std::move(body);
    spec.contentType = std::move(contentType);
    spec.options = options;
    return spec;
}

std::optional<std::string_view> WebResponse::Header(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The casts keep bytes above 0x7F from reaching tolower as negative values, which it
            // does not allow.
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const auto& [key, value] : headers)
        if (same(key, name)) return std::string_view(value);
    return std::nullopt;
}

WebResponse WebRequest::Fetch(const WebRequestSpec& spec) {
    WebTransfer transfer(spec);
    // Without a handle nothing can run, but Finish still makes the response, so callers get a
    // result in the same form.
    if (!transfer.Easy()) return transfer.Finish(CURLE_FAILED_INIT, false);
    const BlockingOutcome outcome = RunBlocking(transfer.Easy(), transfer.Watch());
    return transfer.Finish(outcome.code, outcome.stalled);
}

WebResponse WebRequest::Fetch(std::string url, WebRequestOptions options) {
    return Fetch(WebRequestSpec::Get(std::move(url), options));
}

void WebRequest::Abort() {
    // The service is set only while the transfer runs, so an abort before or after does nothing.
    if (m_service) m_service->Abort(*this);
}

void WebRequest::Finish(WebResponse response) {
    // Stored before Complete, so whatever completion sets off already sees the final response.
    m_response = std::move(response);
    Complete();
}

void WebRequest::Cancel() {
    m_cancelled = true;
    Complete();
}

}  // namespace Vela::Engine
