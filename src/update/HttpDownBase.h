#pragma once
// One download: an HTTP GET whose body is written, in chunks of at most 4096 bytes, into a partial
// file, with no whole-file buffering: chunks gather in one block of `kFileBufferBytes`, which is
// written with one system call and then handed whole to the body's digest, if any, so each byte is
// copied once on its way from libcurl to the file and the hash. The blocking kind runs on the calling thread; the
// asynchronous kind runs on the download thread (TransferThread.h), where its finish or error
// callback then runs too.
//
// Time-outs, as libcurl applies them: `TimeOutWait` (the request time-out, 3000 ms) bounds the
// connect, TLS included; `ReadWriteTimeout` (8000 ms) ends a transfer that receives no byte for that
// long, counted from the start, so it also bounds the wait for the first answer byte after
// connecting. At most 3 redirections are followed; certificates are always verified.
//
// Outcome: a 200 answer whose body arrived whole runs the finish callback. Anything else runs the
// error callback once with the failure's text, which names the URL: another success status gives
// its status ("HTTP status 204 (No Content)"), an error status its numeric code ("HTTP status 404
// (Not Found)"), a connection that ends before the announced length, a reset, a stall, or a write
// that fails gives that reason. The partial file stays where it is in every case.
//
// Progress: after each chunk written, `v_DownLoadSize` and the progress callback's record report
// the bytes written and the seconds since the start; `v_Progress` is the percentage of the
// answer's Content-Length, and 0 while the answer announced none.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/BodyDigest.h"
#include "update/DownloadProgressChanged.h"

namespace Vela::Core::Net {

// The time-outs a transfer uses (HttpDownBase's constants); tests shorten them.
struct DownloadTimeouts {
    long requestMs = 3000;
    long readWriteMs = 8000;
};

class HttpDownBase : public std::enable_shared_from_this<HttpDownBase> {
public:
    using FinishCallBack = std::function<void()>;
    using ErrorCallBack = std::function<void(const std::string& error)>;
    using DownProgressCallBack = std::function<void(const DownloadProgressChanged& progress)>;

    static constexpr long ReadWriteTimeout = 8000;  // ms
    static constexpr long TimeOutWait = 3000;       // ms
    static constexpr std::size_t m_buffetSize = 4096;
    // What libcurl receives at a time, handed on in chunks of `m_buffetSize`; and the partial
    // file's write buffer, which gathers chunks into writes of this size: the digest's block, so
    // a full buffer is hashed without another copy. Fewer system calls, the same chunks.
    static constexpr std::size_t kReceiveBytes = 64 * 1024;
    static constexpr std::size_t kFileBufferBytes = BodyDigest::kBlockBytes;

    using Timeouts = DownloadTimeouts;
    static_assert(DownloadTimeouts{}.requestMs == TimeOutWait &&
                  DownloadTimeouts{}.readWriteMs == ReadWriteTimeout);

    // An asynchronous transfer must be owned by a std::shared_ptr: it keeps itself alive on the
    // download thread until its callback has run.
    HttpDownBase(std::string url, std::string savePath, bool isAsyn, FinishCallBack finish,
                 ErrorCallBack error, DownProgressCallBack progress = {}, Timeouts timeouts = {});
    ~HttpDownBase();
    HttpDownBase(const HttpDownBase&) = delete;
    HttpDownBase& operator=(const HttpDownBase&) = delete;

    // Every byte written to the partial file is fed to `digest` as well (before StartDownLoad).
    void SetBodyDigest(std::shared_ptr<BodyDigest> digest) { m_digest = std::move(digest); }

    // Blocking kind: returns once a callback has run. Asynchronous kind: returns at once.
    void StartDownLoad();

    int v_Progress() const { return m_progress; }
    bool v_IsDone() const { return m_isDone; }
    std::int64_t v_DownLoadSize() const { return m_downLoadSize; }

private:
    void Transfer();
    // Opens the partial file, logging when it cannot.
    void Prepare();
    // Takes one chunk into the write buffer; false (with `m_writeError` set) when the buffer had
    // to be written and could not be.
    bool WriteChunk(const char* data, std::size_t size, void* easy);
    // Writes the buffer to the partial file and hands it to the digest; false (with `m_writeError`
    // set) when the file does not take it.
    bool FlushBuffer();
    // The system calls behind FlushBuffer: every byte of the buffer into the file.
    bool WriteBuffer();
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    void Release();

    std::string m_Url;
    std::string m_Savepath;
    bool m_IsAsyn;
    FinishCallBack m_FinishCallBack;
    ErrorCallBack m_ErrorCallBack;
    DownProgressCallBack m_DownProgressCallBack;
    Timeouts m_timeouts;
    std::shared_ptr<BodyDigest> m_digest;

    int m_Filestream = -1;  // the partial file's descriptor
    std::string m_buffer;   // bytes received, not written yet (at most kFileBufferBytes)
    std::chrono::steady_clock::time_point m_Watch;
    void* m_easy = nullptr;  // the CURL handle while the transfer runs
    bool m_statusChecked = false;
    bool m_statusRefused = false;  // the answer is not a 200: its body is not written
    std::string m_phrase;
    std::string m_writeError;

    std::atomic<std::int64_t> m_downLoadSize{0};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_isDone{false};
};

}  // namespace Vela::Core::Net
