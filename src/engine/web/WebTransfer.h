#pragma once
// One web request's libcurl handle and what it collects: the final answer's status line and
// headers, and the body within the request's bound. Used by the engine's per-frame requests and by
// the blocking fetch; the thread that runs the transfer is the only one that touches it.

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "engine/web/CurlSupport.h"
#include "engine/web/WebRequest.h"

namespace Vela::Engine {

class WebTransfer {
public:
    explicit WebTransfer(WebRequestSpec spec);
    ~WebTransfer();
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    // Null when the request was refused before it started (see `Refusal`).
    CURL* Easy() const { return m_easy; }
    // Why the request cannot start (a bad header, an empty URL), or empty.
    const std::string& Refusal() const { return m_refusal; }
    StallWatch& Watch() { return m_watch; }
    const WebRequestSpec& Spec() const { return m_spec; }

    std::int64_t BytesReceived() const { return static_cast<std::int64_t>(m_body.size()); }
    std::int64_t TotalBytes() const;

    // The answer of a transfer that ended with `code` (`stalled`: ended by the watch).
    WebResponse Finish(CURLcode code, bool stalled);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    std::string Failed(std::string_view reason) const;

    WebRequestSpec m_spec;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    StallWatch m_watch;
    std::string m_refusal;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    long m_status = 0;
    std::string m_phrase;
    WebHeaders m_headers;
    std::size_t m_headerBytes = 0;
    std::string m_body;
    std::string m_limitError;  // set when a bound ended the transfer
};

}  // namespace Vela::Engine
