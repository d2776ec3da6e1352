/*
 * Sets up libcurl transfers, drives one to its end on the calling thread, and builds and reads
 * back the texts that describe a failure. The blocking run alternates between letting libcurl
 * work, looking for the end, asking the cancel flag and the stall watch, and waiting briefly for
 * network activity. The failure texts share one fixed layout, which the functions that take a
 * reason or a status out of them rely on, so a change to the wording on one side must be made on
 * the other too.
 */
#include "engine/web/CurlSupport.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "engine/core/LogText.h"

namespace Vela::Engine {

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        // An exception leaves the once flag unset, so the next caller tries the initialisation
        // again.
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    });
}

void ApplyTransferLimits(CURL* easy, const TransferLimits& limits) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file");
    // A server never sends the client to a local file or another protocol.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

void StallWatch::Restart() {
    // No byte total equals -1, so the first Expired after a restart counts as progress and starts
    // the clock anew.
    m_lastBytes = -1;
    m_lastProgress = std::chrono::steady_clock::now();
}

bool StallWatch::Expired(CURL* easy) {
    curl_off_t down = 0, up = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    // One sum for both directions and the headers, so movement in any of them restarts the
    // time-out.
    const curl_off_t bytes = down + up + headers;
    const auto now = std::chrono::steady_clock::now();
    if (bytes != m_lastBytes) {
        m_lastBytes = bytes;
        m_lastProgress = now;
        return false;
    }
    return now - m_lastProgress >= std::chrono::milliseconds(m_timeoutMs);
}

std::string StallWatch::Reason() const {
    return "no data for " + std::to_string(m_timeoutMs) + " ms";
}

BlockingOutcome RunBlocking(CURL* easy, StallWatch& watch, const std::atomic<bool>* cancel) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        BlockingOutcome outcome;
        outcome.code = CURLE_OUT_OF_MEMORY;
        return outcome;
    }
    // The multi handle lives for this one transfer, so its connection cache goes with it.
    const BlockingOutcome outcome = RunBlocking(multi, easy, watch, cancel);
    curl_multi_cleanup(multi);
    return outcome;
}

BlockingOutcome RunBlocking(CURLM* multi, CURL* easy, StallWatch& watch, const std::atomic<bool>* cancel) {
    BlockingOutcome outcome;
    curl_multi_add_handle(multi, easy);
    // The time-out counts from here, not from when the watch was built, so one watch can serve
    // several runs.
    watch.Restart();
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            outcome.code = CURLE_FAILED_INIT;
            break;
        }
        // The end is looked for before cancel and stall, so a transfer that finished in this pass
        // keeps its own result. That result is read before the handle is removed below, since
        // libcurl's message does not outlive the removal.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    outcome.code = message->data.result;
            break;
        }
        if (cancel && cancel->load()) {
            outcome.code = CURLE_ABORTED_BY_CALLBACK;
            outcome.cancelled = true;
            break;
        }
        if (watch.Expired(easy)) {
            outcome.code = CURLE_OPERATION_TIMEDOUT;
            outcome.stalled = true;
            break;
        }
        // Returns early on network activity; the 100 ms cap bounds how late a cancel or a stall is
        // noticed.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Every way out of the loop leads here, so the caller gets `easy` back detached from `multi`.
    curl_multi_remove_handle(multi, easy);
    return outcome;
}

std::string UrlForLog(std::string_view url) {
    std::string shown(url);
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = shown.find_first_of("/?#", start);
        const size_t at = shown.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) shown.replace(start, at - start, "***");
    }
    return QuotedForLog(shown, 300);
}

std::string TransferFailure(std::string_view method, std::string_view url, std::string_view reason) {
    return std::string(method) + " " + UrlForLog(url) + " failed: " + std::string(reason);
}

std::string CurlReason(CURLcode code, const char* errorBuffer) {
    if (errorBuffer && errorBuffer[0]) return EscapeForLog(errorBuffer, 300);
    return curl_easy_strerror(code);
}

std::string HttpStatusReason(long status, std::string_view phrase) {
    std::string text = "HTTP status " + std::to_string(status);
    if (!phrase.empty()) text += " (" + EscapeForLog(phrase, 100) + ")";
    return text;
}

std::string FailureReason(std::string_view failure, std::string_view method, std::string_view url) {
    // With an empty reason this is exactly the text that stands before the reason, escaped URL
    // included, so its length is where the reason begins.
    const std::string prefix = TransferFailure(method, url, "");
    return std::string(failure.starts_with(prefix) ? failure.substr(prefix.size()) : failure);
}

long FailureHttpStatus(std::string_view failure) {
    // "<method> \"<url, escaped>\" failed: HTTP status <3 digits>[ (<phrase>)]": the quoted URL is
    // skipped by its escapes, so nothing inside it is taken for the reason.
    const std::size_t open = failure.find('"');
    if (open == std::string_view::npos) return 0;
    // Starts behind the opening quote; a backslash steps over the character it escapes, so an
    // escaped quote does not end the URL.
    std::size_t at = open + 1;
    while (at < failure.size() && failure[at] != '"') at += failure[at] == '\\' ? 2 : 1;
    if (at >= failure.size()) return 0;
    std::string_view rest = failure.substr(at + 1);
    constexpr std::string_view kReason = " failed: HTTP status ";
    if (!rest.starts_with(kReason)) return 0;
    rest.remove_prefix(kReason.size());
    if (rest.size() < 3 ||
        !std::all_of(rest.begin(), rest.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const long status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    rest.remove_prefix(3);
    // The digits must end the text or be followed by a phrase: "HTTP status 4040" gives 0, not
    // 404.
    return rest.empty() || rest.starts_with(" (") ? status : 0;
}

// When it returns false, `phrase` keeps what it held; a status line without a second blank empties
// it.
bool ParseStatusLine(std::string_view line, std::string& phrase) {
    if (!line.starts_with("HTTP/")) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // "HTTP/1.1 404 Not Found": the phrase follows the second blank.
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    phrase = second == std::string_view::npos ? std::string() : std::string(line.substr(second + 1));
    return true;
}

bool UsesHttp(CURL* easy) {
    const char* scheme = nullptr;
    curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
    // Without a scheme from libcurl the status is not taken for an HTTP one.
    if (!scheme) return false;
    const std::string_view s(scheme);
    return s == "http" || s == "HTTP" || s == "https" || s == "HTTPS";
}

}  // namespace Vela::Engine
