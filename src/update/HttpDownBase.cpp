/*
 * Runs one HTTP GET into a partial file and reports the end through one of two callbacks.
 * StartDownLoad runs Transfer directly or posts it to the download thread; Transfer opens the file
 * with Prepare, then lets libcurl call OnHeader and OnBody. Body bytes go through WriteChunk into
 * a buffer, and from there to the file and the digest. The libcurl callbacks can only stop the
 * transfer, so they leave the reason in m_writeError or m_statusRefused, which Transfer reads
 * afterwards. These members are not reset, so an object serves one transfer.
 */
#include "update/HttpDownBase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/web/CurlSupport.h"
#include "update/TransferThread.h"

namespace Vela::Core::Net {
namespace {

// The download thread's multi handle, kept for the thread's life: its connection cache lets one
// transfer after another to the same server go over one connection, as a browser or curl would.
class ThreadMulti {
public:
    ThreadMulti() : m_multi(curl_multi_init()) {}
    ~ThreadMulti() {
        if (m_multi) curl_multi_cleanup(m_multi);
    }
    // The handle is owned by exactly one object; a copy would clean it up a second time.
    ThreadMulti(const ThreadMulti&) = delete;
    ThreadMulti& operator=(const ThreadMulti&) = delete;
    CURLM* Get() const { return m_multi; }

private:
    CURLM* m_multi;
};

// A blocking transfer gets no stop flag, while one on the download thread watches Stopping() so
// that the thread can end in the middle of a download. The multi handle is made at the first
// asynchronous transfer; if libcurl cannot make one, the transfer still runs without it.
Engine::BlockingOutcome RunTransfer(CURL* easy, Engine::StallWatch& watch, bool onDownloadThread) {
    if (!onDownloadThread) return Engine::RunBlocking(easy, watch, nullptr);
    thread_local ThreadMulti multi;
    if (!multi.Get()) return Engine::RunBlocking(easy, watch, &TransferThread::Instance().Stopping());
    return Engine::RunBlocking(multi.Get(), easy, watch, &TransferThread::Instance().Stopping());
}

}  // namespace

HttpDownBase::HttpDownBase(std::string url, std::string savePath, bool isAsyn, FinishCallBack finish,
                           ErrorCallBack error, DownProgressCallBack progress, Timeouts timeouts)
    : m_Url(std::move(url)),
      m_Savepath(std::move(savePath)),
      m_IsAsyn(isAsyn),
      m_FinishCallBack(std::move(finish)),
      m_ErrorCallBack(std::move(error)),
      m_DownProgressCallBack(std::move(progress)),
      m_timeouts(timeouts) {}

// After a finished transfer this finds nothing left to free, as Transfer has already called
// Release.
HttpDownBase::~HttpDownBase() {
    Release();
}

void HttpDownBase::StartDownLoad() {
    // Taken before the work is posted, so the seconds reported for an asynchronous download
    // include its wait in the queue.
    m_Watch = std::chrono::steady_clock::now();
    if (!m_IsAsyn) {
        Transfer();
        return;
    }
    // lock() gives null when no shared_ptr owns the object, which turns a misuse into a clear
    // exception here on the caller's thread.
    std::shared_ptr<HttpDownBase> self = weak_from_this().lock();
    if (!self) throw std::logic_error("an asynchronous HttpDownBase must be owned by a std::shared_ptr");
    TransferThread::Instance().Post([self] { self->Transfer(); });
}

// A failure here is logged but not returned: m_Filestream stays -1, and the transfer then fails at
// its first body chunk, or at the final flush if the body is empty.
void HttpDownBase::Prepare() {
    std::error_code ignored;
    const std::filesystem::path partial(m_Savepath);
    // Directories are left out because remove() would delete an empty one.
    if (std::filesystem::exists(partial, ignored) && !std::filesystem::is_directory(partial, ignored))
        std::filesystem::remove(partial, ignored);
    std::string problem;
    if (Engine::Status folder = Engine::CreateFolders(partial.parent_path()); !folder) {
        problem = folder.Error();
    } else {
        // A new transfer starts at 0 (`v_DownLoadSize`): the file is created or emptied.
        m_Filestream = ::open(m_Savepath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_Filestream < 0) problem = std::strerror(errno);
    }
    if (!problem.empty())
        Engine::Log::Error(Engine::EscapeForLog(m_Savepath, 1000) + "文件句柄访问出现问题，问题信息为" +
                           problem);
}

bool HttpDownBase::WriteChunk(const char* data, std::size_t size, void* easy) {
    if (m_Filestream < 0) {
        m_writeError = "the partial file " + Engine::PathForLog(m_Savepath) + " is not open";
        return false;
    }
    // Each round takes what still fits. With room for 1000 bytes, a chunk of 4096 adds 1000,
    // flushes, and adds the other 3096 in the next round.
    for (std::size_t at = 0; at < size;) {
        // The buffer is written when exactly full, so the digest gets whole blocks.
        const std::size_t taken = std::min(size - at, kFileBufferBytes - m_buffer.size());
        m_buffer.append(data + at, taken);
        at += taken;
        if (m_buffer.size() == kFileBufferBytes && !FlushBuffer()) return false;
    }
    // Counts bytes as soon as they are buffered, so the figure can run ahead of the file by less
    // than one buffer.
    m_downLoadSize += static_cast<std::int64_t>(size);
    curl_off_t total = -1;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // The total is -1 when no length was announced, and the test also keeps 0 out of the division.
    // 300000 of 1200000 bytes give 25; the cap holds the figure at 100 if more arrives than
    // announced.
    if (total > 0) m_progress = static_cast<int>(std::min<std::int64_t>(100, m_downLoadSize * 100 / total));
    // Runs inside libcurl's write callback on the transferring thread, so a slow callback holds up
    // the download.
    if (m_DownProgressCallBack) {
        DownloadProgressChanged record;
        record.BytesReceived = m_downLoadSize;
        record.SecondCount =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Watch).count();
        record.ProgressPercentage = m_progress;
        m_DownProgressCallBack(record);
    }
    return true;
}

// write() may take only part of the buffer, so `at` moves on until all is written. On success the
// buffer is left filled, because FlushBuffer still has to hand it to the digest; emptying it is
// the caller's task.
bool HttpDownBase::WriteBuffer() {
    for (std::size_t at = 0; at < m_buffer.size();) {
        const ssize_t written = ::write(m_Filestream, m_buffer.data() + at, m_buffer.size() - at);
        if (written < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too, since repeating it could loop forever.
        if (written <= 0) {
            m_writeError = "cannot write " + Engine::PathForLog(m_Savepath) + ": " +
                           (written < 0 ? std::strerror(errno) : "the file takes no more bytes");
            m_buffer.erase(0, at);  // what the file took is not written twice
            return false;
        }
        at += static_cast<std::size_t>(written);
    }
    return true;
}

// The file comes first, so the digest does not see a block the file refused. Either branch has to
// leave m_buffer empty, because WriteChunk works out the free room from its size.
bool HttpDownBase::FlushBuffer() {
    if (!WriteBuffer()) return false;
    if (m_digest)
        m_digest->Take(m_buffer);
    else
        m_buffer.clear();
    return true;
}

std::size_t HttpDownBase::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<HttpDownBase*>(self);
    CURL* easy = static_cast<CURL*>(t.m_easy);
    // The status is looked up once, at the first body bytes, when the answer's headers are already
    // in.
    if (!t.m_statusChecked) {
        t.m_statusChecked = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Other schemes have no status 200 to compare with, so their bodies are accepted.
        t.m_statusRefused = Engine::UsesHttp(easy) && status != 200;
    }
    // Stops the transfer so that an error page does not land in the partial file; Transfer then
    // reports the status instead of libcurl's write error.
    if (t.m_statusRefused) return CURL_WRITEFUNC_ERROR;
    const std::size_t bytes = size * count;
    // A delivery of 10000 bytes becomes chunks of 4096, 4096 and 1808, each with its own progress
    // report.
    for (std::size_t at = 0; at < bytes; at += m_buffetSize)
        if (!t.WriteChunk(data + at, std::min(m_buffetSize, bytes - at), easy)) return CURL_WRITEFUNC_ERROR;
    return bytes;
}

std::size_t HttpDownBase::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<HttpDownBase*>(self);
    std::string phrase;
    // After a redirection a later status line replaces the earlier phrase, so the one kept belongs
    // to the last answer.
    if (Engine::ParseStatusLine(std::string_view(data, size * count), phrase)) t.m_phrase = std::move(phrase);
    // libcurl takes any other count as a failure and would end the transfer.
    return size * count;
}

void HttpDownBase::Transfer() {
    Prepare();
    Engine::InitCurl();
    CURL* easy = curl_easy_init();
    // Stays empty as long as nothing has failed; the steps below use that as the sign of success.
    std::string error;
    if (!easy) {
        error = Engine::TransferFailure("GET", m_Url, "libcurl could not make a transfer");
    } else {
        // OnBody reads the handle from here, and Release frees it.
        m_easy = easy;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        Engine::TransferLimits limits;
        limits.connectTimeoutMs = m_timeouts.requestMs;
        limits.stallTimeoutMs = m_timeouts.readWriteMs;
        limits.maxRedirects = 3;
        Engine::ApplyTransferLimits(easy, limits);
        curl_easy_setopt(easy, CURLOPT_URL, m_Url.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpDownBase::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpDownBase::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        Engine::StallWatch watch(m_timeouts.readWriteMs);
        const Engine::BlockingOutcome outcome = RunTransfer(easy, watch, m_IsAsyn);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const bool http = Engine::UsesHttp(easy);
        auto failed = [&](std::string_view reason) { return Engine::TransferFailure("GET", m_Url, reason); };
        // The order picks the most telling reason. A stall, a stop or a failed write also ends the
        // transfer with a libcurl error, which would say less, so these come first. A refused
        // status skips libcurl's code and reaches the last branch, which also catches answers
        // without a body, such as a 204, for which OnBody never looked at the status.
        if (outcome.stalled)
            error = failed(watch.Reason());
        else if (outcome.cancelled)
            error = failed("the download thread is stopping");
        else if (!m_writeError.empty())
            error = failed(m_writeError);
        else if (outcome.code != CURLE_OK && !m_statusRefused)
            error = failed(Engine::CurlReason(outcome.code, errorBuffer));
        else if (http && status != 200)
            error = failed(Engine::HttpStatusReason(status, m_phrase));
        // The handle lives on until Release, but the buffer ends with this block.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    }
    if (error.empty()) {
        // Writes and hashes the tail that did not fill a whole buffer.
        const bool flushed = m_Filestream >= 0 && FlushBuffer();
        // Closed even if the flush failed, and its result counts because some file systems report
        // a write error only at close.
        const bool closed = m_Filestream >= 0 && ::close(m_Filestream) == 0;
        m_Filestream = -1;
        if (!flushed || !closed)
            error = Engine::TransferFailure("GET", m_Url, "cannot write " + Engine::PathForLog(m_Savepath));
    }
    // Set before the callback, which can therefore rely on it. After a failure it stays false, so
    // polling it alone does not show that the transfer has ended.
    if (error.empty()) m_isDone = true;
    // Comes before the callbacks so that they find the file closed and can open or move it.
    Release();
    if (error.empty()) {
        if (m_FinishCallBack) m_FinishCallBack();
    } else if (m_ErrorCallBack) {
        m_ErrorCallBack(error);
    }
}

void HttpDownBase::Release() {
    if (m_easy) {
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
        m_easy = nullptr;
    }
    // Still open only when the transfer did not reach its own close. The rest goes through
    // WriteBuffer and not FlushBuffer, so the digest does not receive it.
    if (m_Filestream >= 0) {
        // A failed transfer's partial file keeps what arrived, as a closed stream would.
        WriteBuffer();
        m_buffer.clear();
        ::close(m_Filestream);
        m_Filestream = -1;
    }
}

}  // namespace Vela::Core::Net
