#pragma once
// Web requests: HTTP and HTTPS (GET, or POST with a body), FTP and local file URLs, all through
// libcurl with its standard certificate validation (or, for a request that brings one, its own
// certificate check).
//
// Two ways to run one:
//  - as an engine operation (`Engine::Web().Get(url)`, see WebRequests.h): transfers advance once
//    per frame on the main thread, a task `co_await`s the request, `OnCompleted` callbacks run on
//    the main thread, and a request given an owner is cancelled when the owner is destroyed;
//  - blocking (`WebRequest::Fetch`): the calling thread waits for the end; any thread may call it,
//    since it touches no engine object.
//
// Limits, per request (`WebRequestOptions`):
//  - connect time-out, 10 s by default: from the start until the connection (TLS included) is up;
//  - stall time-out, 15 s by default: no byte received (or sent) for that long ends the request as
//    a failure, whatever the phase (waiting for the answer, headers, body);
//  - at most 3 redirections (to http or https URLs only); one more fails;
//  - no time-out for the whole request unless one is set (`timeoutSeconds`);
//  - body of at most 64 MiB; a larger body (announced or received) fails the request, and headers
//    of more than 1 MiB in all do too.
//
// A request fails on a transport error, a limit, or an HTTP error status (400 and above). Its
// error text names the method and the URL (credentials dropped, escaped for logs) and says why;
// for an HTTP error status it holds the numeric code ("... failed: HTTP status 404 (Not Found)").
// The status, headers and body of an error answer are still kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace Vela::Engine {

enum class HttpMethod { Get, Post };
std::string_view HttpMethodName(HttpMethod method);

// Default: what libcurl and the server agree on (HTTP/1.1 for http URLs).
enum class HttpVersion { Default, Http10, Http11 };

inline constexpr std::size_t kDefaultMaxBodyBytes = 64u << 20;

// Decides on an HTTPS server's certificate (its DER bytes) in place of the standard validation:
// the chain, the dates and the host name are then not checked, only what the check looks at (a
// pinned key). Called on the thread that runs the transfer.
using CertificateCheck = std::function<bool(std::span<const unsigned char> der)>;

struct WebRequestOptions {
    double connectTimeoutSeconds = 10;
    double stallTimeoutSeconds = 15;
    // The whole request, from the start to the last body byte; 0: no such limit.
    double timeoutSeconds = 0;
    int maxRedirects = 3;
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    HttpVersion httpVersion = HttpVersion::Default;
    // Empty: the system's certificate store and host-name verification.
    CertificateCheck certificateCheck;
};

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequestSpec {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string body;         // POST only
    std::string contentType;  // POST only; empty: libcurl's form default
    WebHeaders headers;       // extra request headers; a name or value with a line break is refused
    WebRequestOptions options;

    static WebRequestSpec Get(std::string url, WebRequestOptions options = {});
    static WebRequestSpec Post(std::string url, std::string body, std::string contentType,
                               WebRequestOptions options = {});
};

struct WebResponse {
    long status = 0;     // HTTP status of the final answer; FTP's last reply code; 0 for files
    WebHeaders headers;  // of the final answer, in order
    std::string body;
    std::string error;  // empty on success

    bool Ok() const { return error.empty(); }
    // The first header of that name (compared without case), or nothing.
    std::optional<std::string_view> Header(std::string_view name) const;
};

class WebRequests;

class WebRequest final : public AsyncOperation {
public:
    // Blocking: runs `spec` to its end on the calling thread.
    static WebResponse Fetch(const WebRequestSpec& spec);
    static WebResponse Fetch(std::string url, WebRequestOptions options = {});

    explicit WebRequest(WebRequestSpec spec) : m_spec(std::move(spec)) {}

    const std::string& Url() const { return m_spec.url; }
    HttpMethod Method() const { return m_spec.method; }

    // Complete once done; a cancelled request has an empty response.
    const WebResponse& Response() const { return m_response; }
    bool Succeeded() const { return IsDone() && !m_cancelled && m_response.Ok(); }
    bool Cancelled() const { return m_cancelled; }
    // Empty on success and when cancelled.
    const std::string& Error() const { return m_response.error; }
    long Status() const { return m_response.status; }
    const std::string& Text() const { return m_response.body; }

    // Body bytes received so far, and the announced length (-1 when the answer has none).
    std::int64_t BytesReceived() const { return m_received; }
    std::int64_t TotalBytes() const { return m_total; }

    // Main thread: ends the transfer; the request completes as cancelled. Nothing once done.
    void Abort();

private:
    friend class WebRequests;
    void Finish(WebResponse response);
    void Cancel();

    WebRequestSpec m_spec;
    WebResponse m_response;
    WebRequests* m_service = nullptr;  // while the transfer runs
    bool m_cancelled = false;
    std::int64_t m_received = 0;
    std::int64_t m_total = -1;
};

}  // namespace Vela::Engine
