// Filling the sandbox from the installed package: the package's list first, then every file it
// names and the other list, five copies side by side, each read through the engine's URL loader
// (package files may lie inside the installed archive) and written in place. ver.txt is copied
// alone once every chain has finished: its presence tells the check that an extraction got to its
// end, so it must never be there while a chain still copies (a crash then would leave package
// files missing under a present ver.txt, and nothing would copy them again).
// The window shows a bar that fills ten times over the whole extraction, and the percentage.

#include <cmath>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"
#include "engine/web/FileUrl.h"
#include "engine/web/WebRequests.h"
#include "registry/TaskMgr.h"
#include "update/AppSplitUtil.h"
#include "update/ResCheckLogic.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/SandboxWrites.h"
#include "update/ShownNumbers.h"
#include "update/TextLines.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

// A package file is read whole into memory on its way to the sandbox.
constexpr std::size_t kMaxPackageFileBytes = std::size_t{2} << 30;

}  // namespace

void ResCheckLogic::StartUnPackApkRes() {
    m_extractedThisCheck = true;
    // Each extraction reads the package's list afresh and runs its own chains.
    m_IsInitFinsh = false;
    m_parallelCopyIndex = 0;
    m_verCopyStarted = false;
    // An extraction cut short must not leave a version behind (one from before, say, when only a
    // list was missing): the version is written last, as the mark of a whole extraction.
    std::error_code removeError;
    std::filesystem::remove(ResPaths::InSandbox(UpdateFileNames::Ver), removeError);
    m_info.v_SetUpdateVal_Tips_Lock = true;
    std::string source{UpdateFileNames::BaseFile};
    Engine::Log::Info(std::string("StartUnPackApkRes AppSplitUtil.isSplit = ") +
                      (AppSplitUtil::isSplit ? "True" : "False"));
    if (!AppSplitUtil::isSplit) {
        source = UpdateFileNames::Files;
        CreateFullTxt();
    }
    TaskMgr::StartTask(CopyApkFileOut(source, true));
}

Engine::Task ResCheckLogic::CopyApkFileOut(std::string name, bool overwrite) {
    const std::string source = ResPaths::InPackage(name);
    const std::string target = ResPaths::InSandbox(name);
    // The package is the game's own: its files may be far larger than a web answer is allowed to be.
    Engine::WebRequestOptions options;
    options.maxBodyBytes = kMaxPackageFileBytes;
    auto read = Engine::Engine::Instance().Web().Get(
        Vela::Engine::FileUrl(source), Engine::Ref<Engine::Object>(TaskMgr::gameEntry.Get()), options);
    std::error_code error;
    if (overwrite && std::filesystem::exists(target, error)) std::filesystem::remove(target, error);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    co_await read;
    if (read->Succeeded()) {
        if (Engine::Status written = Engine::WriteFileAtomic(target, read->Text()); !written)
            Engine::Log::Error("cannot write " + target + ": " + written.Error());
    } else {
        Engine::Log::Error("无法拿到apk包里面的文件：" + source);
        Engine::Log::Error(read->Error());
    }
    CopyFileFish(name);
}

void ResCheckLogic::CopyFileFish(const std::string& name) {
    if (!m_IsInitFinsh) {
        m_CopyFiles.clear();
        const std::string list = ReadListText(ResPaths::InSandbox(name)).value_or(std::string());
        for (const TextLine& line : SplitLines(list, LineEnd::Any)) {
            const std::string_view path = line.text.substr(0, line.text.find('|'));
            // Empty lines name nothing; a path that would leave the sandbox is never copied.
            // ver.txt is copied last of all (below), however the list names it.
            if (path.empty() || path == UpdateFileNames::Ver) continue;
            if (!Engine::IsSafeRelativePath(path, Engine::PathForm::Lenient)) {
                Engine::Log::Error("package list " + name + ": refused path " + std::string(path));
                continue;
            }
            m_CopyFiles.emplace_back(path);
        }
        m_CopyFiles.emplace_back(name == UpdateFileNames::BaseFile ? UpdateFileNames::Files
                                                                   : UpdateFileNames::BaseFile);
        m_CopyFiles.emplace_back(UpdateFileNames::Ver);
        m_IsInitFinsh = true;
        m_CopyIndex = -1;
        // ver.txt, the last entry, is not taken by a chain: it follows once every chain ran out. A
        // list shorter than the chains starts fewer of them, and the last of those to run out ends it.
        m_copyChains =
            std::min<std::int32_t>(m_parallelCount, static_cast<std::int32_t>(m_CopyFiles.size()) - 1);
        for (std::int32_t chain = 0; chain < m_copyChains; ++chain) {
            ++m_CopyIndex;
            TaskMgr::StartTask(CopyApkFileOut(m_CopyFiles[static_cast<size_t>(m_CopyIndex)], true));
        }
        return;
    }
    if (m_verCopyStarted) {
        // ver.txt has been copied (or failed, logged): the extraction is over.
        if (name == UpdateFileNames::Ver) m_info.ApkUnZipFinsh();
        return;
    }
    ++m_CopyIndex;
    const auto count = static_cast<std::int32_t>(m_CopyFiles.size());
    const auto showProgress = [this, count](std::int32_t position) {
        const double x = double(position + 1) / double(count);
        double whole = 0;
        m_info.v_UnZipProgress = static_cast<float>(std::modf(10 * x, &whole));
        m_info.v_ForceReflash_WinResCheck_Tips_Content =
            "大侠稍等，正在飞速解压中，解压过程不消耗流量... " + FixedTwoDecimals(100 * x) + "%";
    };
    if (m_CopyIndex < count - 1) {
        showProgress(m_CopyIndex);
        TaskMgr::StartTask(CopyApkFileOut(m_CopyFiles[static_cast<size_t>(m_CopyIndex)], true));
        return;
    }
    ++m_parallelCopyIndex;
    if (m_parallelCopyIndex < m_copyChains) return;
    m_verCopyStarted = true;
    showProgress(count - 1);
    TaskMgr::StartTask(CopyApkFileOut(std::string(UpdateFileNames::Ver), true));
}

}  // namespace Vela::Scence::Launch
