#pragma once
// What every libcurl transfer of the client shares, engine requests and downloads alike: one
// process-wide initialisation, the limits each transfer sets, a watch that ends a transfer that
// has received nothing for too long, a blocking run on the calling thread, and error texts that
// name the URL without the credentials it may carry.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace Vela::Engine {

// curl_global_init, once per process; every function here that makes a handle calls it first.
void InitCurl();

struct TransferLimits {
    long connectTimeoutMs = 10'000;  // from the start until the connection (TLS included) is up
    long stallTimeoutMs = 15'000;    // no byte sent or received for this long ends the transfer
    long maxRedirects = 3;           // automatic redirections followed; one more fails
};

// Sets on `easy`: http, https, ftp and file URLs (redirections to http and https only), follows at
// most `maxRedirects` redirections, the connect time-out, certificate and host-name verification
// on (a request with its own certificate check replaces them afterwards), no signals (safe on any
// thread). The stall time-out is a StallWatch's.
void ApplyTransferLimits(CURL* easy, const TransferLimits& limits);

// Ends a transfer that makes no progress: the time-out runs from the start and again from every
// byte of headers or body received or body sent.
class StallWatch {
public:
    explicit StallWatch(long timeoutMs) : m_timeoutMs(timeoutMs) { Restart(); }
    void Restart();
    // Looks at the transfer's byte counts; true once none moved for the time-out.
    bool Expired(CURL* easy);
    long TimeoutMs() const { return m_timeoutMs; }
    // "no data for 15000 ms"
    std::string Reason() const;

private:
    long m_timeoutMs;
    curl_off_t m_lastBytes = -1;
    std::chrono::steady_clock::time_point m_lastProgress;
};

struct BlockingOutcome {
    CURLcode code = CURLE_OK;
    bool stalled = false;    // ended by the watch (code is then CURLE_OPERATION_TIMEDOUT)
    bool cancelled = false;  // ended by `cancel` (code is then CURLE_ABORTED_BY_CALLBACK)
};

// Runs `easy` to its end on the calling thread, checking `watch` and `cancel` (when given) at
// least every 100 ms.
BlockingOutcome RunBlocking(CURL* easy, StallWatch& watch, const std::atomic<bool>* cancel = nullptr);
// The same inside `multi`, which the caller keeps: its connection cache then serves the next
// transfers run in it too (one thread's downloads from one server reuse a connection).
BlockingOutcome RunBlocking(CURLM* multi, CURL* easy, StallWatch& watch, const std::atomic<bool>* cancel = nullptr);

// The URL for a log line or an error text: user name and password dropped ("ftp://***@host/..."),
// then quoted and escaped like any outside text (LogText.h).
std::string UrlForLog(std::string_view url);

// "GET \"http://host/a\" failed: <reason>"
std::string TransferFailure(std::string_view method, std::string_view url, std::string_view reason);

// libcurl's own detail for a failed transfer when it gave one, else the code's general text.
std::string CurlReason(CURLcode code, const char* errorBuffer);

// "HTTP status 404 (Not Found)", or without the phrase when the server sent none.
std::string HttpStatusReason(long status, std::string_view phrase);

// The reason of a failure text that `TransferFailure` made for `method` and `url` ("HTTP status 404
// (Not Found)", "no data for 15000 ms"), for a line that names the URL itself; the whole text when
// it is no such text.
std::string FailureReason(std::string_view failure, std::string_view method, std::string_view url);

// The HTTP status of a failure text made of `TransferFailure` and `HttpStatusReason`, or 0 for any
// other text. Only the reason counts: the quoted URL may hold the same digits (a port 40412, a
// file "icon_404.png"). A URL holds no raw quote (it would be percent-encoded), so its closing
// quote ends it.
long FailureHttpStatus(std::string_view failure);

// The reason phrase of a status line ("HTTP/1.1 404 Not Found\r\n" → "Not Found"), or nothing
// when `line` is no status line.
bool ParseStatusLine(std::string_view line, std::string& phrase);

// True when the transfer's final URL is http or https (status codes mean HTTP statuses).
bool UsesHttp(CURL* easy);

}  // namespace Vela::Engine
