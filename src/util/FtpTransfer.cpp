/*
 * Moves byte blocks to and from servers with libcurl, blocking the calling thread until the
 * transfer ends. Download and Upload follow the same path: the URL's scheme is classified, Prepare
 * resets the thread's handle and sets the common options, the call adds its own callbacks, and the
 * transfer runs. The callbacks work on a small struct on the caller's stack, which carries
 * progress and, for downloads, the reason for stopping. Handles are not shared between threads, so
 * no lock is needed around them.
 */
#include "util/FtpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "engine/web/CurlSupport.h"

namespace Vela::Tool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lets unique_ptr release the handle through libcurl, which for the thread's own handle happens
// when the thread ends.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// One handle per thread, reset before each transfer: its connection cache keeps the logged-in
// control connection, so repeated transfers from one server skip the new connection and login
// (libcurl reuses a connection only for the same account).
CURL* ThreadHandle() {
    thread_local Easy handle;
    if (!handle) {
        Engine::InitCurl();
        handle.reset(curl_easy_init());
    } else {
        // Clears the options of the last transfer, among them its upload or POST mode and the
        // pointers to that call's local buffers, while open connections are kept.
        curl_easy_reset(handle.get());
    }
    return handle.get();
}

enum class Scheme { Ftp, Http, Other };

Scheme SchemeOf(std::string_view url) {
    auto starts = [url](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    if (starts("ftp://")) return Scheme::Ftp;
    if (starts("http://") || starts("https://")) return Scheme::Http;
    return Scheme::Other;
}

// Big reads: on loopback the buffer size, not the network, sets the pace.
constexpr long kBufferBytes = 512 * 1024;

// What WriteBody needs between calls. The handle is there so that it can ask for the announced
// size, and tooLarge lets Download tell its own stop from any other write error.
struct DownloadBody {
    Bytes body;
    std::uint64_t limit = 0;
    bool tooLarge = false;
    CURL* easy = nullptr;
    bool sized = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto& download = *static_cast<DownloadBody*>(user);
    const size_t bytes = size * count;
    // Checked before the block is added, so the body never exceeds the limit: with a limit of 10
    // and 8 bytes held, a block of 4 ends the transfer, while a block of 2 still fits.
    if (download.body.size() + bytes > download.limit) {
        download.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    // The announced size (within the bound) is reserved once, so the body is not copied as it grows.
    if (!download.sized) {
        download.sized = true;
        // Stays -1 when the server names no size; the body then simply grows as blocks arrive.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(download.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::uint64_t>(announced) <= download.limit)
            download.body.reserve(static_cast<size_t>(announced));
    }
    download.body.insert(download.body.end(), data, data + bytes);
    return bytes;
}

struct UploadBody {
    std::span<const std::uint8_t> data;
    size_t sent = 0;
};

// Hands out the next part of the data, at most one buffer full: 5 bytes with a buffer of 4 go out
// as 4 and then 1. Once all is sent it returns 0, which libcurl takes as the end of the body.
size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<UploadBody*>(user);
    const size_t bytes = std::min(size * count, upload.data.size() - upload.sent);
    std::memcpy(buffer, upload.data.data() + upload.sent, bytes);
    upload.sent += bytes;
    return bytes;
}

// The shared limits, the whole-transfer time-out, and the account for ftp URLs.
CURL* Prepare(std::string_view url, Scheme scheme, const FtpOptions& options, char* errorBuffer) {
    CURL* e = ThreadHandle();
    if (!e) return nullptr;
    // The lower bound gives 1 ms and not 0, because libcurl reads a time-out of 0 as no limit. A
    // zero or negative setting therefore fails quickly instead of waiting forever.
    const long timeoutMs = static_cast<long>(std::clamp(options.timeoutSeconds, 0.001, 86400.0) * 1000.0);
    Engine::TransferLimits limits;
    limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, timeoutMs);
    Engine::ApplyTransferLimits(e, limits);
    const std::string target(url);
    // libcurl copies string options, so the local text may go away on return. The error buffer is
    // not copied: it belongs to the caller and must last until the transfer is over.
    curl_easy_setopt(e, CURLOPT_URL, target.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferBytes);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kBufferBytes);
    // Makes an http status of 400 or above a failure, so that an error page is not returned as the
    // file's bytes.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    if (scheme == Scheme::Ftp) {
        curl_easy_setopt(e, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, options.password.c_str());
    }
    return e;
}

std::string Failed(std::string_view method, std::string_view url, CURLcode code, const char* errorBuffer) {
    return Engine::TransferFailure(method, url, Engine::CurlReason(code, errorBuffer));
}

}  // namespace

Engine::Result<Bytes> FtpTransfer::Download(std::string_view url, const FtpOptions& options) {
    const Scheme scheme = SchemeOf(url);
    if (scheme == Scheme::Other)
        return Engine::Failure{Engine::TransferFailure("download", url, "not an ftp, http or https URL")};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* easy = Prepare(url, scheme, options, errorBuffer);
    if (!easy) return Engine::Failure{Engine::TransferFailure("download", url, "cannot make a transfer")};
    DownloadBody download;
    download.limit = options.maxDownloadBytes;
    download.easy = easy;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &download);
    // Stops a file whose size is known beforehand; WriteBody covers servers that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxDownloadBytes));
    const CURLcode code = curl_easy_perform(easy);
    // The limit can show up in two ways: libcurl refuses the announced size, or WriteBody stops
    // the transfer, which arrives as a plain write error. Both get the same message.
    if (download.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Engine::Failure{Engine::TransferFailure(
            "download", url, "larger than the limit of " + std::to_string(options.maxDownloadBytes) + " bytes")};
    if (code != CURLE_OK) return Engine::Failure{Failed("download", url, code, errorBuffer)};
    return std::move(download.body);
}

Engine::Status FtpTransfer::Upload(std::string_view url, std::span<const std::uint8_t> data, const FtpOptions& options) {
    const Scheme scheme = SchemeOf(url);
    if (scheme == Scheme::Other)
        return Engine::Failure{Engine::TransferFailure("upload", url, "not an ftp, http or https URL")};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* e = Prepare(url, scheme, options, errorBuffer);
    if (!e) return Engine::Failure{Engine::TransferFailure("upload", url, "cannot make a transfer")};
    UploadBody upload{data, 0};
    curl_easy_setopt(e, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(e, CURLOPT_READDATA, &upload);
    // Stays null for ftp, which curl_slist_free_all accepts. libcurl does not copy the list, so it
    // may be freed only after the transfer.
    curl_slist* headers = nullptr;
    if (scheme == Scheme::Ftp) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    } else {
        // No body pointer is set, so libcurl fetches the POST body through ReadBody, and the size
        // below tells it how much will come.
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
        // A header name without a value removes the header libcurl might add itself, and with it
        // the wait for a "100 Continue" answer before the body is sent.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    }
    // What an http server answers is not wanted, only its status.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    const CURLcode code = curl_easy_perform(e);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) return Engine::Failure{Failed("upload", url, code, errorBuffer)};
    return {};
}

}  // namespace Vela::Tool
