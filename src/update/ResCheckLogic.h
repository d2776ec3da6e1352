#pragma once
// The resource check's flow: whether the sandbox must first be filled from the package, whether
// the server holds another version, what to download and when the game may start. One instance,
// owned by the launch state for the whole process; its fetched texts and update set survive
// retries and reloads of the update scene. Main thread only: the flow is a chain of callbacks and
// stepwise tasks on the task runner (TaskMgr); downloads run on the download queue's thread and
// only set flags that the download pass polls every frame.
//
// It talks to the update window and the scripts only through the shared state `ResCheckData`
// and its events. What lies above this module (the platform bridge, the game-services manager)
// is reached through `Hooks`, which the boot module fills.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "engine/web/WebRequest.h"
#include "update/FileSizeTable.h"
#include "update/HotPatch.h"
#include "update/ListFileEntry.h"
#include "update/ResCheckData.h"
#include "update/SandboxListRewrite.h"
#include "update/ServerContents.h"
#include "update/UpdateSet.h"

namespace Vela::Scence::Launch {

class ResCheckLogic : public ServerContents {
public:
    // Scripts reach the launch's one check under this name (`ResCheckLogic.CloseLoadingWin()`).
    static constexpr std::string_view kTypeName = "ResCheckLogic";
    // A parsed list line, as the check's own name has it (the shared state is Launch::ResCheckData).
    using ResCheckData = ListFileEntry;
    using TextCallback = std::function<void(const std::string& text)>;

    struct Hooks {
        // The platform bridge's method call ("CheckUpdateStart", "CheckUpdateFinish").
        std::function<void(const std::string& name)> callPlatformMethod;
        // The game-services manager's start once resources are ready.
        std::function<void()> onResourceInited;
    };

    // Time limits of the server-text fetches (seconds): a request that connects no faster, or
    // then receives nothing for this long, ends as a failure and raises "NetError".
    struct FetchLimits {
        double connectSeconds = 10;
        double stallSeconds = 15;
    };

    explicit ResCheckLogic(Launch::ResCheckData& info);
    ~ResCheckLogic();
    ResCheckLogic(const ResCheckLogic&) = delete;
    ResCheckLogic& operator=(const ResCheckLogic&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void SetFetchLimits(FetchLimits limits) { m_limits = limits; }

    // The check from the top: on the window's first frame and on every retry.
    void StartCheckRes();
    // The check from its version step (after the package was extracted).
    void StartCompareSandBoxVerAndApkVer();
    bool SandBoxIsHaveFullTxt() const;
    // Safe write of the fetched server version to the sandbox ver.txt, then `callback`.
    void ReplaceSandboxVerByServersVer(std::function<void()> callback);
    // The three ways of fetching a server text. Every failure raises "NetError" and skips the
    // callback. HTTPS: a blocking request with HTTP/1.0; engine request: awaited by a task; the
    // blocking fetch: the HTTPS fetch for https URLs, a blocking HTTP GET otherwise.
    void DownloadResByHttps(const std::string& url, TextCallback callback);
    void DownloadResByWWW(const std::string& url, TextCallback callback);
    void DownloadResByWWWSyn(const std::string& url, TextCallback callback);
    // Fetch: HTTPS for https URLs, the engine request otherwise.
    void Fetch(const std::string& url, TextCallback callback);
    // The expected size of a sandbox file, or -1 (the download queue asks, from its thread).
    std::int64_t GetFileSize(const std::string& path) const { return m_Dic_FileSize.GetFileSize(path); }
    void UpdateFileSizeDic() { m_Dic_FileSize.UpdateFileSizeDic(m_ServersContent_file); }
    // The background full download while the game runs in the base state.
    void UpdataFullResAndCreateFullTxt();
    // After 5 seconds, a background pass of the current update set, then `callback`; while a
    // background pass still runs then, none is started (the callback is called all the same).
    void TryReStartDownLoadFullRes(std::function<void()> callback);
    bool BackgroundPassRunning() const { return *m_backgroundPassRunning; }
    void CloseLoadingWin();
    void ClearSplitDownMes();

    // The update set of the last comparison (path → item), in the server list's order.
    UpdateSet m_Dic_NeedUpData;
    FileSizeTable m_Dic_FileSize;
    // Package extraction.
    bool m_IsInitFinsh = false;
    std::vector<std::string> m_CopyFiles;
    std::int32_t m_CopyIndex = -1;
    std::int32_t m_parallelCount = 5;
    std::int32_t m_parallelCopyIndex = 0;
    std::int32_t m_copyChains = 0;  // chains started: five, or fewer for a shorter list
    bool m_verCopyStarted = false;  // every chain ran out; ver.txt, the last entry, is being copied
    // Set once this check extracted the package: lists still missing after that (a full disk, a
    // package without them) end the check with an error instead of extracting again for ever.
    bool m_extractedThisCheck = false;
    std::string m_HttpsTag = "https://";
    std::string _curUpdateStr;

    // The longest server ver.txt taken; a longer answer is refused as a server error.
    static constexpr std::size_t kMaxVersionBytes = 4096;

private:
    using Completion = std::function<void()>;

    void StartUnPackApkRes();
    Engine::Task CopyApkFileOut(std::string name, bool overwrite);
    void CopyFileFish(const std::string& name);

    void DownVerTxtCallBack(const std::string& text);
    void StartCompareSandBoxVarAndServersVar();
    void SandBoxIsHaveVesResourcesContrast(const std::string& serverFiles);
    // Whether the server's files.txt names at least one file. An answer that names none (an
    // error or login page served as a success, an upload cut short) would otherwise become the
    // sandbox's lists and every file would count as gone; it is logged instead.
    static bool NamesAnyFile(const std::string& serverFiles);
    void SandBoxIsFullHaveVesResourcesContrast(const std::string& serverBaseFile);
    // A server list with lines that cannot be read fails the comparison: "NetError", nothing is
    // rewritten and the fetched list texts are forgotten.
    void RefuseServerLists(std::size_t unreadLines, std::string_view lists);
    // After a comparison: the final rewrite and the game when there is nothing to fetch,
    // otherwise a foreground download pass first.
    void FinishOrDownload(bool fullJournal);
    void StartDownLoadAB(UpdateSet set, bool fullJournal, bool foreground, Completion done);
    Engine::Task WinResDownLoadAB(UpdateSet set, bool fullJournal, bool foreground, Completion done,
                                  std::shared_ptr<bool> runningMark);
    void OverWrite_ver_baseFile_File(Completion done);
    void FinishFullDownload();
    void ResFinshStartGame();
    void StartHotPatch();
    void CallPlatform(const std::string& name);
    // Blocking text fetch of `url`; logs and returns nothing on failure.
    std::optional<std::string> FetchBlocking(const std::string& url, bool http10) const;
    // The fetched text to `callback`, or "NetError" when there is none.
    void Deliver(const std::optional<std::string>& text, const TextCallback& callback);
    // The engine request, as a task on the task runner; `done` gets nothing on failure (logged).
    void FetchByEngine(std::string url, std::function<void(std::optional<std::string>)> done);
    Engine::WebRequestOptions FetchOptions(bool http10) const;

    // Set while a background download pass runs (its task clears it as it ends, also when stopped);
    // shared with the task, which may outlive this object at shutdown.
    std::shared_ptr<bool> m_backgroundPassRunning = std::make_shared<bool>(false);
    Launch::ResCheckData& m_info;
    Hooks m_hooks;
    FetchLimits m_limits;
    SandboxListRewrite m_rewrite;
    PatchRuntime m_patches;
};

}  // namespace Vela::Scence::Launch
