// The check's download pass: the files of an update set, one after the other through the download
// queue, while the window shows the progress of the current file. Each finished file is recorded in
// the journal at once, so a pass cut short is not repeated for what already arrived.

#include <atomic>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/web/CurlSupport.h"
#include "registry/TaskMgr.h"
#include "update/DownloadUtil.h"
#include "update/ResCheckLogic.h"
#include "update/ResPaths.h"
#include "update/ShownNumbers.h"
#include "update/UpdateJournal.h"

namespace Vela::Scence::Launch {
namespace {

// The download progress record: "{speed} kb/s|{bytes}|{percent}|{bytes × percent}".
std::string ProgressRecord(const std::string& speed, std::int64_t bytes, std::int64_t percent,
                           std::int64_t product) {
    return speed + " kb/s|" + std::to_string(bytes) + "|" + std::to_string(percent) + "|" +
           std::to_string(product);
}

// Written by the download queue's thread, read by the pass on the main thread.
struct FileOutcome {
    std::atomic<bool> complete{false};
    std::atomic<bool> success{false};
    std::atomic<bool> skip{false};
    std::string error;  // written before `complete` is set, read after
};

}  // namespace

// Clears a pass's running mark when the pass ends, however it ends (done, failed, stopped).
struct RunningMark {
    std::shared_ptr<bool> flag;
    ~RunningMark() {
        if (flag) *flag = false;
    }
};

void ResCheckLogic::StartDownLoadAB(UpdateSet set, bool fullJournal, bool foreground, Completion done) {
    std::shared_ptr<bool> mark;
    if (!foreground) {
        *m_backgroundPassRunning = true;
        mark = m_backgroundPassRunning;
    }
    TaskMgr::StartTask(WinResDownLoadAB(std::move(set), fullJournal, foreground, std::move(done), std::move(mark)));
}

Engine::Task ResCheckLogic::WinResDownLoadAB(UpdateSet set, bool fullJournal, bool foreground,
                                             Completion done, std::shared_ptr<bool> runningMark) {
    const RunningMark running{std::move(runningMark)};
    Launch::ResCheckData& info = m_info;
    info.v_ForceReflash_WinResCheck_Tips_Content = "校验完毕，请确认是否更新！";
    if (!set.Empty()) {
        info.ShowUpdateTips();
        if (foreground)
            while (info.v_UpDataBasicResChoose == -1) co_await Engine::NextFrame();
        if (info.v_UpDataBasicResChoose == 1) {
            info.v_ForceReflash_WinResCheck_Tips_Content = "更新失败！";
            co_return;
        }
        info.v_SetUpdateVal_Tips_Lock = false;
        info.v_ForceReflash_SetUpdateVal_Tips_Content = "0|0";
        info.v_SetUpdateVal_Pause = false;
        info.v_SetUpdateVal_Error = false;
        DownloadUtil& queue = DownloadUtil::GetInstance();
        queue.SetInfiniteRetry(!foreground);
        std::int64_t doneBytes = 0;
        info.v_FinshDownSize = 0;
        std::vector<std::string> journal = ChangeFileSize(fullJournal);

        for (const auto& [path, item] : set) {
            while (info.v_SetUpdateVal_Pause) co_await Engine::NextFrame();
            const std::string localFile = ResPaths::InSandbox(path);
            const std::string url = ResPaths::WebUrl(path);
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(localFile).parent_path(), error);
            _curUpdateStr = ProgressRecord("0.00", 0, 0, item.v_Size);
            info.v_ForceReflash_SetUpdateVal_Tips_Content = _curUpdateStr;
            info.v_FinshDownSize = doneBytes;

            // Shared with the queue's callback: the pass may end (its host destroyed) first.
            auto outcome = std::make_shared<FileOutcome>();
            // Every file of the set is fetched, also in the background pass: a file the sandbox
            // holds is here because the server's differs, and keeping it while the journal takes
            // the server's md5 would leave it stale for good. What arrives must have the server
            // list's md5 and size: the journal and the final rewrite say the sandbox holds it.
            queue.DownloadFileAsync(url, localFile, /*forceRewrite=*/true, item.v_md5,
                                    [outcome](bool success, const std::string& text) {
                                        outcome->error = text;
                                        outcome->success = success;
                                        // A file the server does not have counts as done.
                                        outcome->skip = !success && Engine::FailureHttpStatus(text) == 404;
                                        outcome->complete = true;
                                    });
            const double start = Engine::Engine::Instance().Time();
            while (!outcome->complete) {
                info.v_SetUpdateVal_Tips_Lock = false;
                const DownloadProgressChanged progress = queue.GetProgressData();
                const double elapsed = Engine::Engine::Instance().Time() - start;
                if (elapsed > 0) {
                    const std::int64_t bytes = progress.BytesReceived;
                    _curUpdateStr =
                        ProgressRecord(FixedTwoDecimals(double(bytes) * 0.0009765625 / elapsed), bytes,
                                       progress.ProgressPercentage, bytes * progress.ProgressPercentage);
                    info.v_ForceReflash_SetUpdateVal_Tips_Content = _curUpdateStr;
                }
                co_await Engine::NextFrame();
            }
            if (!outcome->success && !outcome->skip) {
                info.v_SetUpdateVal_Error = true;
                info.NetError(outcome->error.empty() ? "the download of " + path + " failed" : outcome->error);
                co_await Engine::NextFrame();
                co_return;
            }
            info.v_SetUpdateVal_Tips_Lock = true;
            ChangeFileContent(journal, path, item, fullJournal);
            doneBytes += item.v_Size;
        }
        info.v_ForceReflash_SetSliderContent = 1;
        info.v_ForceReflash_WinResCheck_Tips_Content = "更新完成!";
        co_await Engine::NextFrame();
    }
    CallPlatform("CheckUpdateFinish");
    co_await Engine::NextFrame();
    info.v_ForceReflash_WinResCheck_Tips_Content = "正在初始化游戏...";
    co_await Engine::NextFrame();
    co_await Engine::NextFrame();
    if (running.flag) *running.flag = false;  // the completion may start the next pass
    if (done) done();
}

}  // namespace Vela::Scence::Launch
