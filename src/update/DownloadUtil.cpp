/*
 * Downloads files to a partial path beside their target and moves them into place once complete,
 * either through a queue that runs one transfer at a time or synchronously in the caller's thread.
 * A queued request enters m_TaskList, DownloadOneFile starts the head, and QueuedFinish or
 * QueuedError removes it, calls back and starts the next. m_LockObj guards the list, m_headRunning
 * and m_callbacksRunning, and is released before callbacks run so that they may queue more work.
 * Synchronous downloads share m_DownLoadFile under m_SyncLock, while progress and settings have
 * locks of their own.
 */
#include "update/DownloadUtil.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela {
namespace {

namespace fs = std::filesystem;

bool NoNetwork() {
    return Engine::Application::InternetReachability() == Engine::NetworkReachability::NotReachable;
}

// Path texts inside log lines whose wording is fixed: control characters escaped, nothing added.
std::string Shown(const std::string& path) {
    return Engine::EscapeForLog(path, 1000);
}

// Deletes a file left at `path`; a folder there is not deleted and is a failure.
bool DeleteFileIfPresent(const std::string& path, std::string& failure) {
    std::error_code error;
    // symlink_status does not follow links, so a link is judged and removed itself, even one that
    // points to a folder or to nothing.
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) {
        failure = Engine::PathForLog(path) + " is a folder";
        return false;
    }
    // remove also returns false, without an error, when the file has vanished in the meantime;
    // that counts as deleted.
    if (!fs::remove(path, error) && error) {
        failure = "cannot delete " + Engine::PathForLog(path) + ": " + error.message();
        return false;
    }
    return true;
}

// Hexadecimal digests compare without case: lists may write them in capitals.
bool SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Shifts only A to Z, whatever the locale: 'F' is 70, and 70 - 65 + 97 gives 102, 'f'.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A file (not a folder) is at `path`.
bool FileExists(const std::string& path) {
    std::error_code error;
    // Follows links, unlike DeleteFileIfPresent: a link to a file counts as that file, and a link
    // to nothing as missing.
    const fs::file_status status = fs::status(path, error);
    return fs::exists(status) && !fs::is_directory(status);
}

}  // namespace

DownloadUtil& DownloadUtil::GetInstance() {
    static DownloadUtil instance;
    return instance;
}

void DownloadUtil::DownloadFileAsync(const std::string& url, const std::string& filePath, bool forceRewrite,
                                     DownloadDone done) {
    DownloadFileAsync(url, filePath, forceRewrite, std::string(), std::move(done));
}

// Queues a transfer unless the file is already there or its path is already listed. `done` may run
// before this returns: when the file exists, when the old partial file cannot be deleted, or when
// there is no network.
void DownloadUtil::DownloadFileAsync(const std::string& url, const std::string& filePath, bool forceRewrite,
                                     std::string expectedMd5, DownloadDone done) {
    // Presence is enough here; the content is not compared with expectedMd5. A caller that wants
    // the file fetched anew passes forceRewrite.
    if (!forceRewrite && FileExists(filePath)) {
        if (done) done(true, "");
        return;
    }
    std::string failure;
    {
        // The search, the deletion and the insertion share one lock. Otherwise two requests for
        // one path could both be queued, or the deletion could hit the partial file of a transfer
        // just started.
        std::lock_guard lock(m_LockObj);
        for (const std::shared_ptr<FileData>& entry : m_TaskList) {
            if (entry->localPath != filePath) continue;
            // The request joins the listed entry, which keeps the url and digest it was queued
            // with.
            entry->Chain(std::move(done));
            return;
        }
        // Under the lock: no transfer of this path runs, so the partial file is a leftover.
        if (DeleteFileIfPresent(filePath + std::string(m_szFileExt), failure)) {
            auto entry = std::make_shared<FileData>(url, filePath, std::move(done));
            entry->md5 = std::move(expectedMd5);
            m_TaskList.push_back(std::move(entry));
        }
    }
    if (!failure.empty()) {
        Engine::Log::Error("删除文件异常：" + failure);
        if (done) done(false, failure);
        return;
    }
    // Returns at once when a transfer is running; the end of that transfer starts the next entry.
    DownloadOneFile();
}

// Starts the head of the queue if none is running. Without a network it fails entries one by one
// instead: with three queued, three rounds call back with "no network" and the fourth finds the
// list empty and returns.
void DownloadUtil::DownloadOneFile() {
    for (;;) {
        DownloadDone failed;
        std::shared_ptr<FileData> head;
        {
            std::lock_guard lock(m_LockObj);
            if (m_headRunning || m_TaskList.empty()) return;
            if (NoNetwork()) {
                failed = std::move(m_TaskList.front()->action);
                m_TaskList.pop_front();
                // Raised under the same lock as the removal, so WaitUntilIdle cannot see an empty
                // list while this callback is still to come. CallBack lowers it again.
                ++m_callbacksRunning;
            } else {
                // Set before the lock is released, so another thread entering here cannot start
                // the same head twice.
                m_headRunning = true;
                head = m_TaskList.front();
            }
        }
        if (!head) {
            CallBack(failed, false, "no network");
            continue;
        }
        // Hashed only when there is a digest to match: other downloads are not slowed by it.
        std::shared_ptr<Core::Net::BodyDigest> digest;
        if (!head->md5.empty()) digest = std::make_shared<Core::Net::BodyDigest>();
        auto transfer = std::make_shared<Core::Net::HttpDownBase>(
            head->url, head->localPath + std::string(m_szFileExt), true,
            [this, digest] { QueuedFinish(digest ? digest->HexDigest() : std::string()); },
            [this](const std::string& error) { QueuedError(error); },
            [this](const DownloadProgressChanged& progress) {
                std::lock_guard lock(m_ProgressLock);
                m_ProgressData = progress;
            },
            Timeouts());
        // The finish callback holds its own reference to the digest, so moving this one away is
        // fine. It must be attached before the start, to see the body from its first byte.
        transfer->SetBodyDigest(std::move(digest));
        transfer->StartDownLoad();
        return;
    }
}

// Completes the head entry: check the content if a digest was given, move the file, remove the
// entry, call back, then start the next. If the move fails, the callback gets false with an empty
// text, as downLoadFinsh has only logged the reason.
void DownloadUtil::QueuedFinish(const std::string& digest) {
    std::shared_ptr<FileData> head;
    {
        std::lock_guard lock(m_LockObj);
        if (!m_TaskList.empty()) head = m_TaskList.front();
    }
    if (!head) {
        Engine::Log::Error("m_TaskList.Count <= 0");
    } else {
        // Still listed while its file moves: a request for the same path joins this transfer.
        const std::string partial = head->localPath + std::string(m_szFileExt);
        const std::string refused = head->md5.empty() ? std::string() : CheckContent(partial, *head, digest);
        const bool moved = refused.empty() && downLoadFinsh(partial, head->localPath);
        DownloadDone done;
        {
            std::lock_guard lock(m_LockObj);
            m_TaskList.pop_front();
            // Taken only now and under the lock, because requests could chain their callbacks to
            // the entry until it left the list.
            done = std::move(head->action);
            ++m_callbacksRunning;
        }
        CallBack(done, moved, refused);
    }
    {
        std::lock_guard lock(m_LockObj);
        // Cleared only after the callback, so a download requested inside it is queued and does
        // not start from within it.
        m_headRunning = false;
    }
    m_idle.notify_all();
    DownloadOneFile();
}

// Drops the failed head without a retry and moves on, so one bad file does not hold up the queue.
void DownloadUtil::QueuedError(const std::string& error) {
    DownloadDone done;
    bool listed = false;
    {
        std::lock_guard lock(m_LockObj);
        if (!m_TaskList.empty()) {
            listed = true;
            done = std::move(m_TaskList.front()->action);
            m_TaskList.pop_front();
            ++m_callbacksRunning;
        }
    }
    if (listed)
        CallBack(done, false, error);
    else
        Engine::Log::Error("下载错误，竟然待下载列表为空？");
    {
        std::lock_guard lock(m_LockObj);
        m_headRunning = false;
    }
    m_idle.notify_all();
    DownloadOneFile();
}

// The caller must have raised m_callbacksRunning and must not hold m_LockObj. Exceptions end here;
// one that escaped would leave the count raised and the queue stopped.
void DownloadUtil::CallBack(const DownloadDone& done, bool success, const std::string& error) {
    try {
        if (done) done(success, error);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("download callback failed: ") + e.what());
    } catch (...) {
        Engine::Log::Error("download callback failed: unknown exception");
    }
    {
        std::lock_guard lock(m_LockObj);
        --m_callbacksRunning;
    }
    m_idle.notify_all();
}

std::string DownloadUtil::CheckContent(const std::string& partialPath, const FileData& file,
                                      const std::string& digest) const {
    std::string failure;
    const std::int64_t expected = ExpectedSize(file.localPath);
    std::error_code error;
    const std::uintmax_t length = fs::file_size(partialPath, error);
    // An unreadable size becomes -1, which differs from every listed size and so is refused below
    // when a size is known.
    const std::int64_t actual = error ? -1 : static_cast<std::int64_t>(length);
    if (digest.empty()) {
        failure = "its MD5 could not be taken";
    } else if (!SameDigest(digest, file.md5)) {
        // The digest is judged before the size, and a negative expected size means none is known,
        // so only the digest counts then.
        failure = "its MD5 is " + digest + ", the server's list says " + Engine::EscapeForLog(file.md5, 80);
    } else if (expected >= 0 && actual != expected) {
        failure = "it has " + std::to_string(actual) + " bytes, the server's list says " + std::to_string(expected);
    }
    if (failure.empty()) return failure;
    // The partial file stays; the next transfer of this path deletes it. The file in place is kept.
    failure = "download of " + Engine::PathForLog(file.localPath) + " refused: " + failure;
    Engine::Log::Error(failure);
    return failure;
}

// Moves the partial file to its target. Here a missing or different expected size is only logged
// and does not stop the move; CheckContent is the step that refuses a file, and only queued
// entries with a digest pass through it.
bool DownloadUtil::downLoadFinsh(const std::string& partialPath, const std::string& filePath) {
    const std::int64_t expected = ExpectedSize(filePath);
    if (expected == -1) {
        Engine::Log::Error(Shown(filePath) + "下载了一个不存在资源信息的文件？");
    } else {
        std::error_code error;
        const std::uintmax_t length = fs::file_size(partialPath, error);
        const std::int64_t actual = error ? -1 : static_cast<std::int64_t>(length);
        if (actual != expected)
            Engine::Log::Error(Shown(partialPath) + "同步下载文件与预期大小不一致，当前为：" +
                               std::to_string(actual) + "预期为：" + std::to_string(expected) +
                               " 不做任何处理");
    }
    std::string failure;
    std::error_code error;
    if (!DeleteFileIfPresent(filePath, failure)) {
        // `failure` says why.
    } else if (fs::rename(partialPath, filePath, error); error) {
        failure = "cannot move " + Engine::PathForLog(partialPath) + ": " + error.message();
    }
    if (failure.empty()) return true;
    Engine::Log::Error(Shown(filePath) + "文件下载完毕，但是移动错误，错误信息为：" + failure);
    return false;
}

// Blocks until the transfer ends. m_SyncLock is held throughout, so synchronous downloads run one
// after another, and every path releases it before calling back.
void DownloadUtil::DownloadFile(const std::string& url, const std::string& filePath, DownloadDone done) {
    std::unique_lock sync(m_SyncLock);
    std::string failure;
    if (Engine::Status folder = Engine::CreateFolders(fs::path(filePath).parent_path()); !folder)
        failure = folder.Error();
    else
        DeleteFileIfPresent(filePath + std::string(m_SDLFileExt), failure);
    if (!failure.empty()) {
        sync.unlock();
        Engine::Log::Error("删除文件异常：" + failure);
        if (done) done(false, failure);
        return;
    }
    m_DownLoadFile.emplace(url, filePath, std::move(done));
    if (NoNetwork()) {
        DownloadDone action = std::move(m_DownLoadFile->action);
        m_DownLoadFile.reset();
        sync.unlock();
        if (action) action(false, "No Net");
        return;
    }
    // The callback runs after the lock is released, so it may start another synchronous download.
    DownloadDone action;
    bool result = false;
    const std::string partial = filePath + std::string(m_SDLFileExt);
    // The callbacks capture locals by reference and the result is read right after StartDownLoad,
    // so the transfer must run in its blocking mode, chosen by the `false`.
    Core::Net::HttpDownBase transfer(
        url, partial, false,
        [&] {
            if (!m_DownLoadFile) {
                Engine::Log::Error("同步下载信息为空？");
                return;
            }
            result = downLoadFinsh(partial, m_DownLoadFile->localPath);
            action = std::move(m_DownLoadFile->action);
            m_DownLoadFile.reset();
        },
        [&](const std::string& error) {
            if (!m_DownLoadFile) {
                Engine::Log::Error("同步下载信息为空？");
                return;
            }
            // The callback gets no text; the reason stays in the log.
            Engine::Log::Warning(error);
            action = std::move(m_DownLoadFile->action);
            m_DownLoadFile.reset();
        },
        {}, Timeouts());
    transfer.StartDownLoad();
    sync.unlock();
    if (action) action(result, "");
}

// The last report of a queued transfer, which stays after that transfer ends. Synchronous
// downloads pass no progress callback and leave it unchanged.
DownloadProgressChanged DownloadUtil::GetProgressData() const {
    std::lock_guard lock(m_ProgressLock);
    return m_ProgressData;
}

void DownloadUtil::SetSizeLookup(SizeLookup lookup) {
    std::lock_guard lock(m_SettingsLock);
    m_sizeLookup = std::move(lookup);
}

// Read when a transfer is created, so a change applies from the next one.
void DownloadUtil::SetTransferTimeouts(Core::Net::HttpDownBase::Timeouts timeouts) {
    std::lock_guard lock(m_SettingsLock);
    m_timeouts = timeouts;
}

std::int64_t DownloadUtil::ExpectedSize(const std::string& filePath) const {
    SizeLookup lookup;
    {
        std::lock_guard lock(m_SettingsLock);
        // Copied so that the lookup runs without the lock and may itself call the setters.
        lookup = m_sizeLookup;
    }
    return lookup ? lookup(filePath) : -1;
}

Core::Net::HttpDownBase::Timeouts DownloadUtil::Timeouts() const {
    std::lock_guard lock(m_SettingsLock);
    return m_timeouts;
}

// Includes the running transfer, which stays listed until it ends, but not callbacks still
// running.
std::size_t DownloadUtil::PendingCount() const {
    std::lock_guard lock(m_LockObj);
    return m_TaskList.size();
}

// Returns false on timeout. Do not call it from a queued download's callback: that callback is
// itself counted as running, so the wait could only time out.
bool DownloadUtil::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_LockObj);
    return m_idle.wait_for(
        lock, timeout, [this] { return m_TaskList.empty() && !m_headRunning && m_callbacksRunning == 0; });
}

}  // namespace Vela
