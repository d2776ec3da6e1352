/*
 * Decides whether the game may start on the files in the sandbox or must first extract the package
 * or download from the server. Control runs forward through callbacks: local lists, then server
 * version, then list comparison, then an optional download pass, then the final rewrite and the
 * start of the game. Each step stores what the next one reads in the fetched server texts, the
 * update set and the size table. A step that fails reports through the shared state and does not
 * call the next one, so a retry begins again at the top.
 */
#include "update/ResCheckLogic.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "registry/TaskMgr.h"
#include "update/DownFileMerge.h"
#include "update/DownloadUtil.h"
#include "update/FileListParser.h"
#include "update/HotPatch.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/SandboxWrites.h"
#include "update/TextLines.h"
#include "update/UpdateFileNames.h"
#include "update/UpdatePlanning.h"
#include "update/VersionText.h"

namespace Vela::Scence::Launch {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable list comes back as an empty text, so the comparisons see a sandbox that
// lists nothing instead of having to handle an absent value.
std::string SandboxText(std::string_view name) {
    return ReadListText(ResPaths::InSandbox(name)).value_or(std::string());
}

// The error_code overload makes a failed lookup answer false instead of throwing. A folder with
// the wanted name does not count as the file.
bool InSandbox(std::string_view name) {
    std::error_code error;
    return fs::is_regular_file(ResPaths::InSandbox(name), error);
}

}  // namespace

// m_rewrite keeps references to this object's server texts and to info, so a text stored by a
// later step is what the rewrite writes. The two lambdas capture this, which ties them to the
// object's address.
ResCheckLogic::ResCheckLogic(Launch::ResCheckData& info) : m_info(info), m_rewrite(*this, info) {
    // The final rewrite fetches a list it does not hold yet by engine request.
    m_rewrite.SetFetch([this](std::string url, std::function<void(std::optional<std::string>)> done) {
        FetchByEngine(std::move(url), std::move(done));
    });
    // Finished downloads are checked against the sizes of the list they came from.
    DownloadUtil::GetInstance().SetSizeLookup([this](const std::string& path) { return GetFileSize(path); });
}

// The lookup set in the constructor captures this, and the download queue's single instance keeps
// it. It has to be taken out before the size table it reads is destroyed.
ResCheckLogic::~ResCheckLogic() {
    DownloadUtil::GetInstance().SetSizeLookup(nullptr);
}

// Only the presence of full.txt counts, its content is not read. It selects which pair of lists
// the check compares. A lookup that fails counts as absent.
bool ResCheckLogic::SandBoxIsHaveFullTxt() const {
    const std::string path = ResPaths::InSandbox(UpdateFileNames::Full);
    std::error_code error;
    if (!fs::exists(path, error)) return false;
    Engine::Log::Info("SandBoxIsHaveFullTxt() v_FullPath = " + path);
    return true;
}

void ResCheckLogic::StartCheckRes() {
    // Cleared at every entry from the top, so each retry may extract the package once more.
    m_extractedThisCheck = false;
    std::error_code error;
    // ver.txt stands for an earlier extraction here; the other two lists are tested in the next
    // step, which can still turn back to extracting.
    if (fs::is_directory(ResPaths::SandboxRoot(), error) && InSandbox(UpdateFileNames::Ver)) {
        StartCompareSandBoxVerAndApkVer();
    } else {
        StartUnPackApkRes();
    }
}

void ResCheckLogic::StartCompareSandBoxVerAndApkVer() {
    if (std::optional<std::string> version = ReadListText(ResPaths::InSandbox(UpdateFileNames::Ver))) {
        m_info.v_PerVer = *version;
        m_info.UpdateVerText();
    } else {
        Engine::Log::Error("沙盒目录下没有ver.txt文件");
    }
    // All three lists are needed, because the comparisons below read them. With ver.txt and
    // files.txt present but baseFile.txt gone, the first time round extracts the package, and the
    // second time ends with the error.
    if (!InSandbox(UpdateFileNames::Ver) || !InSandbox(UpdateFileNames::BaseFile) ||
        !InSandbox(UpdateFileNames::Files)) {
        if (m_extractedThisCheck) {
            Engine::Log::Error(
                "the sandbox still lacks ver.txt, baseFile.txt or files.txt after extracting the "
                "package (is the package whole, is there room on the disk?)");
            m_info.v_ForceReflash_WinResCheck_Tips_Content = "资源解压失败，请检查存储空间后重试！";
            m_info.NetError();
            return;
        }
        StartUnPackApkRes();
        return;
    }
    // Tested only after the local lists, so a first extraction from the package goes ahead without
    // a network.
    if (Engine::Application::InternetReachability() == Engine::NetworkReachability::NotReachable) {
        m_info.v_ForceReflash_WinResCheck_Tips_Content = "连接失败，请检查网络是否通畅！";
        m_info.NetError();
        return;
    }
    CallPlatform("CheckUpdateStart");
    m_info.v_SetUpdateVal_Tips_Lock = true;
    m_info.v_ForceReflash_WinResCheck_Tips_Content = "正在比较服务器版本号...";
    const std::string url = ResPaths::WebUrl(UpdateFileNames::Ver);
    Engine::Log::Warning("获取服务器版本号地址：" + url);
    Fetch(url, [this](const std::string& text) { DownVerTxtCallBack(text); });
}

void ResCheckLogic::DownVerTxtCallBack(const std::string& text) {
    // Server texts are echoed shortened and escaped: they are outside input and may be anything.
    Engine::Log::Info("===服务器版本号===:" + Engine::EscapeForLog(text));
    // A version is a short text; anything longer is some other answer (a page, a file mixed up)
    // and would become the sandbox's ver.txt and the window's version label.
    if (text.size() > kMaxVersionBytes) {
        const std::string reason = "the server's ver.txt has " + std::to_string(text.size()) +
                                   " bytes, more than the " + std::to_string(kMaxVersionBytes) +
                                   " a version may have; it is not used";
        Engine::Log::Error(reason);
        m_info.NetError(reason);
        return;
    }
    m_ServersContent_ver = text;
    StartCompareSandBoxVarAndServersVar();
}

void ResCheckLogic::StartCompareSandBoxVarAndServersVar() {
    std::optional<std::string> sandboxVersion = ReadListText(ResPaths::InSandbox(UpdateFileNames::Ver));
    if (!sandboxVersion) return;
    Engine::Log::Info(
        "StartCompareSandBoxVarAndServersVar v_SandBoxVer = " + Engine::EscapeForLog(*sandboxVersion) +
        " m_ServersContent_ver " + Engine::EscapeForLog(m_ServersContent_ver));
    // Equal versions skip every list comparison and rewrite. This is why ver.txt may only become
    // the server's once the files and lists behind it are in place.
    if (IsSameVersion(*sandboxVersion, m_ServersContent_ver)) {
        ResFinshStartGame();
        return;
    }
    m_info.v_ForceReflash_WinResCheck_Tips_Content = "正在比较更新文件...";
    // With full.txt the sandbox's files.txt is compared with the server's files.txt. Without it,
    // the comparison starts from the two baseFile.txt lists and uses files.txt as the second list.
    if (SandBoxIsHaveFullTxt()) {
        Fetch(ResPaths::WebUrl(UpdateFileNames::Files),
              [this](const std::string& text) { SandBoxIsHaveVesResourcesContrast(text); });
        return;
    }
    // The base pass compares against the server's full list as well, fetched first and blocking.
    // Without it the on-demand merge would drop every line of downfile.txt, so a failed fetch
    // ends the check here (its "NetError" offers the retry).
    bool fetched = false;
    // Holding fetched by reference works only because this fetch blocks: the lambda has run, or
    // been skipped on failure, before the call returns. An asynchronous fetch here would leave it
    // pointing at a dead local.
    DownloadResByWWWSyn(ResPaths::WebUrl(UpdateFileNames::Files), [this, &fetched](const std::string& text) {
        if (!NamesAnyFile(text)) {
            m_info.NetError();
            return;
        }
        // Stored before baseFile.txt is requested, because SandBoxIsFullHaveVesResourcesContrast
        // reads it as the second server list and for the merge.
        m_ServersContent_file = text;
        UpdateFileSizeDic();
        fetched = true;
    });
    if (!fetched) return;
    Fetch(ResPaths::WebUrl(UpdateFileNames::BaseFile),
          [this](const std::string& text) { SandBoxIsFullHaveVesResourcesContrast(text); });
}

// One line with a non-empty first and second field is enough. A line with a single field, such as
// a line of plain prose might give, does not count, and neither does an empty text.
bool ResCheckLogic::NamesAnyFile(const std::string& serverFiles) {
    // A path and an md5 at least, as an entry line has; the lines are read (and reported) later.
    for (const TextLine& line : SplitLines(serverFiles, LineEnd::Any)) {
        const std::vector<std::string_view> fields = SplitFields(line.text);
        if (fields.size() >= 2 && !fields[0].empty() && !fields[1].empty()) return true;
    }
    Engine::Log::Error("the server's files.txt names no file; it is not used: " +
                       Engine::EscapeForLog(serverFiles));
    return false;
}

void ResCheckLogic::SandBoxIsHaveVesResourcesContrast(const std::string& serverFiles) {
    if (!NamesAnyFile(serverFiles)) {
        m_info.NetError();
        return;
    }
    const std::string sandboxFiles = SandboxText(UpdateFileNames::Files);
    Engine::Log::Info("SandBoxIsHaveVesResourcesContrast v_SandBoxFile = " +
                      Engine::EscapeForLog(sandboxFiles));
    Engine::Log::Info("SandBoxIsHaveVesResourcesContrast pTxt = " + Engine::EscapeForLog(serverFiles));
    std::size_t unread = 0;
    // Unreadable lines are counted for the server's list only. The sandbox's list is parsed below
    // without a counter, so a damaged line there does not stop the comparison.
    ResCheckDataMap server = GetResCheckDataByFileContext({"server files.txt", serverFiles},
                                                          {"server files.txt", serverFiles}, &unread);
    if (unread > 0) {
        RefuseServerLists(unread, "files.txt");
        return;
    }
    m_ServersContent_file = serverFiles;
    // The size table must follow the new list before any download starts, since finished files are
    // checked against it.
    UpdateFileSizeDic();
    ResCheckDataMap local = GetResCheckDataByFileContext({"sandbox files.txt", sandboxFiles},
                                                         {"sandbox files.txt", sandboxFiles});
    m_Dic_NeedUpData = GetNeedUpdateList(std::move(local), std::move(server));
    // Files new to the sandbox count twice in this figure, as the check has always shown it.
    m_info.v_NeedDownSize = m_Dic_NeedUpData.TotalSize() + m_Dic_NeedUpData.NewFilesSize();
    Engine::Log::Info("SandBoxIsHaveVesResourcesContrast m_Dic_NeedUpData.Count = " +
                      std::to_string(m_Dic_NeedUpData.Count()));
    FinishOrDownload(/*fullJournal=*/true);
}

void ResCheckLogic::SandBoxIsFullHaveVesResourcesContrast(const std::string& serverBaseFile) {
    std::size_t unread = 0;
    ResCheckDataMap server = GetResCheckDataByFileContext({"server baseFile.txt", serverBaseFile},
                                                          {"server files.txt", m_ServersContent_file}, &unread);
    if (unread > 0) {
        RefuseServerLists(unread, "baseFile.txt and files.txt");
        return;
    }
    m_ServersContent_baseFile = serverBaseFile;
    const std::string sandboxBase = SandboxText(UpdateFileNames::BaseFile);
    const std::string sandboxFiles = SandboxText(UpdateFileNames::Files);
    ResCheckDataMap local = GetResCheckDataByFileContext({"sandbox baseFile.txt", sandboxBase},
                                                         {"sandbox files.txt", sandboxFiles});
    m_Dic_NeedUpData = GetNeedUpdateList(std::move(local), std::move(server));
    // The merge changes the set in place, so it has to come before the size is taken and before
    // FinishOrDownload looks at the total.
    MergeDownFile(m_Dic_NeedUpData, m_ServersContent_file);
    m_info.v_NeedDownSize = m_Dic_NeedUpData.TotalSize();
    FinishOrDownload(/*fullJournal=*/false);
}

void ResCheckLogic::RefuseServerLists(std::size_t unreadLines, std::string_view lists) {
    // The lists decide what the sandbox claims to hold: a comparison with lines left out would
    // take the server's lists over files that never came. The texts are forgotten, so nothing
    // (the size table, a final rewrite) goes on with them; a retry fetches them again.
    m_ServersContent_file.clear();
    m_ServersContent_baseFile.clear();
    const std::string reason = "the comparison failed: " + std::to_string(unreadLines) +
                               (unreadLines == 1 ? " line" : " lines") + " of the server's " +
                               std::string(lists) + " cannot be read (see above); nothing was rewritten";
    Engine::Log::Error(reason);
    m_info.NetError(reason);
}

void ResCheckLogic::FinishOrDownload(bool fullJournal) {
    // The lists are rewritten even when there is nothing to fetch, because the versions differed:
    // without the new ver.txt the next check would compare everything again.
    if (m_Dic_NeedUpData.TotalSize() < 1) {
        OverWrite_ver_baseFile_File([this] { ResFinshStartGame(); });
        return;
    }
    m_info.v_ForceReflash_WinResCheck_Tips_Content = "校验完毕，请确认是否更新！";
    // The rewrite hangs on the pass's completion, so the sandbox's lists do not name the new files
    // before the pass has finished. The set is passed by value, which leaves m_Dic_NeedUpData
    // filled for a later pass.
    StartDownLoadAB(m_Dic_NeedUpData, fullJournal, /*foreground=*/true,
                    [this] { OverWrite_ver_baseFile_File([this] { ResFinshStartGame(); }); });
}

void ResCheckLogic::ReplaceSandboxVerByServersVer(std::function<void()> callback) {
    m_rewrite.ReplaceSandboxVerByServersVer(std::move(callback));
}

void ResCheckLogic::OverWrite_ver_baseFile_File(Completion done) {
    m_rewrite.OverWrite_ver_baseFile_File(std::move(done));
}

// Reached when the versions are equal or after a completed rewrite. Patches are loaded before the
// onResourceInited hook, so what the hook starts finds them already applied for.
void ResCheckLogic::ResFinshStartGame() {
    m_info.v_ForceReflash_WinResCheck_Tips_Content = "正在初始化游戏...";
    UpdateFileSizeDic();
    StartHotPatch();
    if (m_hooks.onResourceInited) m_hooks.onResourceInited();
    Engine::Application::SetTargetFrameRate(60);
}

void ResCheckLogic::StartHotPatch() {
    LoadPatchesFromSandbox(m_patches, ResPaths::SandboxRoot());
}

void ResCheckLogic::UpdataFullResAndCreateFullTxt() {
    // The flag is raised only once a plan with something to fetch exists, and FinishFullDownload
    // lowers it after the rewrite.
    if (m_info.v_IsDownLoadingFullRes) return;
    DownloadResByWWW(ResPaths::WebUrl(UpdateFileNames::Files), [this](const std::string& serverFiles) {
        if (!NamesAnyFile(serverFiles)) return;
        const std::string sandboxFiles = SandboxText(UpdateFileNames::Files);
        std::size_t unread = 0;
        // Planned into a local first, so a list with unreadable lines leaves the previous update
        // set untouched.
        UpdateSet planned = GetNeedDownLoadList(sandboxFiles, serverFiles, &unread);
        if (unread > 0) {
            RefuseServerLists(unread, "files.txt");
            return;
        }
        m_ServersContent_file = serverFiles;
        UpdateFileSizeDic();
        m_Dic_NeedUpData = std::move(planned);
        m_info.v_NeedDownSize = m_Dic_NeedUpData.TotalSize();
        if (m_info.v_NeedDownSize < 1) {
            Engine::Log::Error(
                "这里根本不会进入.如果进入了,那么就要看一下为什么: "
                "没有full.txt情况下,读写目录下的basefile和服务器的files的对比没有改变");
            FinishFullDownload();
            return;
        }
        m_info.v_IsDownLoadingFullRes = true;
        StartDownLoadAB(m_Dic_NeedUpData, /*fullJournal=*/true, /*foreground=*/false,
                        [this] { FinishFullDownload(); });
    });
}

// full.txt is created only after all three lists are written, because its presence makes later
// checks trust files.txt as the account of what the sandbox holds. The flag and the finish event
// follow last.
void ResCheckLogic::FinishFullDownload() {
    OverWrite_ver_baseFile_File([this] {
        CreateFullTxt();
        m_info.v_IsDownLoadingFullRes = false;
        m_info.DownLoadFullResFinishAndWirteFullTxt();
    });
}

void ResCheckLogic::TryReStartDownLoadFullRes(std::function<void()> callback) {
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, while captures would die with the temporary lambda at the first
    // wait. self stays a reference, so this object must outlive the five seconds.
    TaskMgr::StartTask([](ResCheckLogic& self, std::function<void()> callback) -> Engine::Task {
        co_await Engine::Seconds(5);
        // Two passes at once would journal over each other and finish the download twice.
        if (self.BackgroundPassRunning())
            Engine::Log::Warning("TryReStartDownLoadFullRes: a background download runs already; no second one");
        else
            self.StartDownLoadAB(self.m_Dic_NeedUpData, /*fullJournal=*/true, /*foreground=*/false,
                                 [&self] { self.FinishFullDownload(); });
        if (callback) callback();
    }(*this, std::move(callback)));
}

// The data-change callback is still set during the first two calls and is gone by the time
// InitFinsh runs.
void ResCheckLogic::CloseLoadingWin() {
    m_info.WinResFinshStartGame();
    if (m_info.v_NeedDownFiles) m_info.ResetData();
    m_info.SetDataChangeEventCB(nullptr);
    m_info.InitFinsh();
}

// With the text empty, a later final rewrite fetches the server's files.txt again. The size table
// already built from it is not touched.
void ResCheckLogic::ClearSplitDownMes() {
    m_ServersContent_file.clear();
    m_Dic_NeedUpData.Clear();
}

void ResCheckLogic::CallPlatform(const std::string& name) {
    if (m_hooks.callPlatformMethod) m_hooks.callPlatformMethod(name);
}

}  // namespace Vela::Scence::Launch
