#pragma once
// The process-wide download queue: files from the update server into the sandbox.
//
// Queued downloads (`DownloadFileAsync`) run one at a time on the download thread
// (TransferThread.h) into "<file>.AsyncDL"; a synchronous download (`DownloadFile`) runs on the
// calling thread into "<file>.SDL". A finished partial file is checked against the expected size
// (the size lookup; a mismatch is only logged) and moved into place. A queued download given the
// MD5 its file must have is checked more strictly: its body is hashed as it arrives (BodyDigest.h)
// and a digest or a size that differs from the expected one fails the download, leaving the file
// that was in place before.
//
// Threads and locks. `DownloadFileAsync` is meant for the main thread but is safe from any thread,
// callbacks included. The finish and error steps of queued downloads, their check-and-move, their
// callbacks and the start of the next transfer run on the download thread, so callbacks must only
// set flags or queue work. Locks, each with one purpose:
//  - `m_LockObj` guards the list (`m_TaskList`), the running mark, the callbacks being called and
//    the chaining of callbacks onto a listed entry. Callbacks are never called while it is held, so a
//    callback may queue another download.
//  - `m_ProgressLock` guards `m_ProgressData`.
//  - `m_SyncLock` makes synchronous downloads one at a time and guards `m_DownLoadFile`; it is
//    released before the synchronous callback runs.
//  - `m_SettingsLock` guards the size lookup and the transfer time-outs.
// A listed entry stays in the list until its file has been moved and its callbacks are taken, so a
// request for the same path made meanwhile is chained onto it and never starts a second transfer or
// deletes the partial file being moved.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "update/DownloadProgressChanged.h"
#include "update/FileData.h"
#include "update/HttpDownBase.h"

namespace Vela {

class DownloadUtil {
public:
    // The expected size of a file by its final path, -1 when unknown (the resource check's size
    // table sets it).
    using SizeLookup = std::function<std::int64_t(const std::string& path)>;

    static DownloadUtil& GetInstance();

    // Queues a download. `done(success, error)` runs exactly once: at once (on this thread) for a
    // file that exists when `forceRewrite` is false and for failures found before queueing,
    // otherwise on the download thread. A request for a path already queued or running joins it.
    void DownloadFileAsync(const std::string& url, const std::string& filePath, bool forceRewrite,
                           DownloadDone done);
    // The same, for a file that must have the MD5 `expectedMd5` (hexadecimal, either case) and the
    // size the size lookup gives: otherwise `done` gets false and a text naming the file and both
    // values. A request joining one already listed takes that one's check.
    void DownloadFileAsync(const std::string& url, const std::string& filePath, bool forceRewrite,
                           std::string expectedMd5, DownloadDone done);
    // Downloads on the calling thread; `done` runs on it before the call returns.
    void DownloadFile(const std::string& url, const std::string& filePath, DownloadDone done);

    void SetInfiniteRetry(bool infinite) { m_bInfiniteRetry = infinite; }
    bool InfiniteRetry() const { return m_bInfiniteRetry; }
    int RetryLimit() const { return m_iRetryLimit; }
    // The last progress record of a queued transfer (all zero until one arrived).
    DownloadProgressChanged GetProgressData() const;

    // Any thread. An empty lookup restores the default (every size unknown).
    void SetSizeLookup(SizeLookup lookup);
    void SetTransferTimeouts(Core::Net::HttpDownBase::Timeouts timeouts);

    // Requests listed (waiting or running).
    std::size_t PendingCount() const;
    // Waits until nothing is listed, running or being called back; false after `timeout`. For
    // tests and shutdown.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

    static constexpr std::string_view m_szFileExt = ".AsyncDL";
    static constexpr std::string_view m_SDLFileExt = ".SDL";

private:
    DownloadUtil() = default;

    // Starts the head unless a transfer runs; without network fails entries one by one instead.
    void DownloadOneFile();
    // `digest`: the body's MD5 when the head's file has one to match, else empty.
    void QueuedFinish(const std::string& digest);
    void QueuedError(const std::string& error);
    // Check and move: true when the partial file is now at `filePath`.
    bool downLoadFinsh(const std::string& partialPath, const std::string& filePath);
    // The strict check of a file with an expected MD5, before it is moved: empty when it holds,
    // else the failure's text (logged).
    std::string CheckContent(const std::string& partialPath, const FileData& file, const std::string& digest) const;
    // Calls `done` outside every lock and marks the call finished.
    void CallBack(const DownloadDone& done, bool success, const std::string& error);
    std::int64_t ExpectedSize(const std::string& filePath) const;
    Core::Net::HttpDownBase::Timeouts Timeouts() const;

    mutable std::mutex m_LockObj;
    mutable std::condition_variable m_idle;
    std::deque<std::shared_ptr<FileData>> m_TaskList;  // the head is the running queued download
    bool m_headRunning = false;
    int m_callbacksRunning = 0;

    mutable std::mutex m_ProgressLock;
    DownloadProgressChanged m_ProgressData;

    std::atomic<bool> m_bInfiniteRetry{false};
    static constexpr int m_iRetryLimit = 3;

    std::mutex m_SyncLock;
    std::optional<FileData> m_DownLoadFile;

    mutable std::mutex m_SettingsLock;
    SizeLookup m_sizeLookup;
    Core::Net::HttpDownBase::Timeouts m_timeouts;
};

}  // namespace Vela
