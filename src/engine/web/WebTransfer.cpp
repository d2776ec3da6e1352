/*
 * Sets up one libcurl transfer from a request spec, collects what arrives and turns the outcome
 * into a WebResponse. The constructor leaves either a configured easy handle or a refusal text and
 * no handle. While the transfer runs, libcurl calls OnHeader and OnBody with this object, and they
 * fill the headers and body within their bounds. Finish comes last and once, as it moves both out.
 */
#include "engine/web/WebTransfer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/LogText.h"
#include "engine/web/CertificateCheck.h"

namespace Vela::Engine {
namespace {

// 1,048,576 bytes, counted over a whole redirection chain, since OnHeader does not reset the count
// at a new status line.
constexpr std::size_t kMaxHeaderBytes = 1u << 20;

// Zero, negative and NaN all become 1, because libcurl reads a time-out of 0 ms as its default or
// as no limit. Fractions round up, so 0.0004 s gives 1 and 2.5 s gives 2500. The cap of 1e9 fits a
// 32-bit long.
long Milliseconds(double seconds) {
    if (!(seconds > 0)) return 1;
    return static_cast<long>(std::min(std::ceil(seconds * 1000.0), 1e9));
}

// A NUL counts as well: header lines go to libcurl as C strings, which would end there.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n", 0) != std::string_view::npos ||
           text.find('\0') != std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

WebTransfer::WebTransfer(WebRequestSpec spec)
    : m_spec(std::move(spec)), m_watch(Milliseconds(m_spec.options.stallTimeoutSeconds)) {
    if (m_spec.url.empty()) {
        m_refusal = "no URL";
        return;
    }
    for (const auto& [name, value] : m_spec.headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
            name.find(':') != std::string::npos) {
            m_refusal = "request header " + QuotedForLog(name) + " is not a single line";
            return;
        }
    }
    if (HasLineBreak(m_spec.contentType)) {
        m_refusal = "the content type is not a single line";
        return;
    }
    InitCurl();
    m_easy = curl_easy_init();
    if (!m_easy) {
        m_refusal = "libcurl could not make a transfer";
        return;
    }
    TransferLimits limits;
    limits.connectTimeoutMs = Milliseconds(m_spec.options.connectTimeoutSeconds);
    limits.stallTimeoutMs = m_watch.TimeoutMs();
    limits.maxRedirects = std::max(0, m_spec.options.maxRedirects);
    ApplyTransferLimits(m_easy, limits);
    // Zero or less means no bound on the whole transfer. The call has to be skipped then, since
    // Milliseconds(0) would set a bound of 1 ms.
    if (m_spec.options.timeoutSeconds > 0)
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, Milliseconds(m_spec.options.timeoutSeconds));
    if (m_spec.options.certificateCheck && !UseCertificateCheck(m_easy, m_spec.options.certificateCheck)) {
        m_refusal = "this TLS back end cannot run the request's own certificate check";
        // A null Easy() is how Send recognises a refusal, so the handle made above is released and
        // cleared.
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
        return;
    }
    curl_easy_setopt(m_easy, CURLOPT_URL, m_spec.url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WebTransfer::OnBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &WebTransfer::OnHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    switch (m_spec.options.httpVersion) {
        case HttpVersion::Default:
            break;
        case HttpVersion::Http10:
            curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
            break;
        case HttpVersion::Http11:
            curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
            break;
    }
    if (m_spec.method == HttpMethod::Post) {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_spec.body.size()));
        // libcurl keeps this pointer without copying the bytes, so m_spec.body must stay unchanged
        // until the transfer ends. The explicit size set above lets a body hold NUL bytes.
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_spec.body.data());
        if (!m_spec.contentType.empty())
            m_headerList = curl_slist_append(m_headerList, ("Content-Type: " + m_spec.contentType).c_str());
    }
    for (const auto& [name, value] : m_spec.headers)
        m_headerList = curl_slist_append(m_headerList, (name + ": " + value).c_str());
    if (m_headerList) curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
}

WebTransfer::~WebTransfer() {
    // The easy handle goes first because it still points to the header list, which libcurl does
    // not copy.
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_headerList) curl_slist_free_all(m_headerList);
}

std::int64_t WebTransfer::TotalBytes() const {
    curl_off_t length = -1;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

size_t WebTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<WebTransfer*>(self);
    const size_t bytes = size * count;
    const std::size_t max = t.m_spec.options.maxBodyBytes;
    if (t.m_body.empty()) {
        // An announced length beyond the bound fails before anything is kept; one within it is
        // reserved at once.
        const std::int64_t announced = t.TotalBytes();
        if (announced > 0 && static_cast<std::uint64_t>(announced) > max) {
            t.m_limitError = "the answer announces " + std::to_string(announced) + " bytes, more than the " +
                             std::to_string(max) + " allowed";
            return CURL_WRITEFUNC_ERROR;
        }
        if (announced > 0) t.m_body.reserve(static_cast<size_t>(announced));
    }
    // The body stays within max, so the subtraction cannot wrap, while adding bytes to the size
    // could. With max 100 and 90 held, 10 more bytes pass and 11 end the transfer.
    if (bytes > max - t.m_body.size()) {
        t.m_limitError = "the body is longer than the " + std::to_string(max) + " bytes allowed";
        return CURL_WRITEFUNC_ERROR;
    }
    t.m_body.append(data, bytes);
    return bytes;
}

size_t WebTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<WebTransfer*>(self);
    const size_t bytes = size * count;
    t.m_headerBytes += bytes;
    if (t.m_headerBytes > kMaxHeaderBytes) {
        t.m_limitError = "the headers are longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
        // A return value other than bytes makes libcurl end the transfer with a write error;
        // Finish reports m_limitError in its place.
        return 0;
    }
    const std::string_view line(data, bytes);
    std::string phrase;
    if (ParseStatusLine(line, phrase)) {
        // Each answer of a redirection chain starts again; the final one is kept.
        t.m_phrase = std::move(phrase);
        t.m_headers.clear();
        t.m_body.clear();
        return bytes;
    }
    // Splits at the first colon, so a value may hold others: "X-Time: 10:30\r\n" gives "X-Time"
    // and "10:30". The blank line that ends the headers has no colon and is dropped. Repeated
    // names stay as separate entries.
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        t.m_headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                 std::string(Trim(line.substr(colon + 1))));
    return bytes;
}

std::string WebTransfer::Failed(std::string_view reason) const {
    return TransferFailure(HttpMethodName(m_spec.method), m_spec.url, reason);
}

WebResponse WebTransfer::Finish(CURLcode code, bool stalled) {
    WebResponse response;
    if (!m_easy) {
        response.error = Failed(m_refusal);
        return response;
    }
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.headers = std::move(m_headers);
    response.body = std::move(m_body);
    // The order puts the most specific cause first: a stall or a passed bound also comes with a
    // libcurl error code, which would say less. An HTTP status of 400 or more is an error even
    // when libcurl reports CURLE_OK, and the response still carries the body.
    if (stalled)
        response.error = Failed(m_watch.Reason());
    else if (!m_limitError.empty())
        response.error = Failed(m_limitError);
    else if (code != CURLE_OK)
        response.error = Failed(CurlReason(code, m_errorBuffer));
    else if (UsesHttp(m_easy) && response.status >= 400)
        response.error = Failed(HttpStatusReason(response.status, m_phrase));
    return response;
}

}  // namespace Vela::Engine
