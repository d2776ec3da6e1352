// Remote images: PNG files beside the bundles on the update server, loaded from their sandbox copy
// and downloaded first when the copy is missing.
//
// An image request is keyed by its file. The synchronous path downloads and decodes on the calling
// (main) thread. The asynchronous path parks a request in `m_AsyncDownLoadPngInfo` while its file
// downloads; the download thread's completion only moves it to `m_AsyncDownPngFinsh` (both under
// `m_DownPngFinshLock`), and the per-frame step starts the loads on the main thread, where every
// callback runs.

#include <filesystem>
#include <set>

#include "assets/PathText.h"
#include "assets/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/web/FileUrl.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebRequests.h"
#include "update/DownloadUtil.h"

namespace Qorvn {

using Vela::Engine::Log;
using Vela::Engine::Object;
using Vela::Engine::Ref;
using Vela::Engine::Sprite;
using Vela::Engine::Texture2D;

namespace {

// Managers whose image lists a download completion may still touch. A completion arrives on the
// download thread and may come after its manager was destroyed; it checks here, under
// `m_DownPngFinshLock`, before it touches the lists.
std::set<const ResourceManager*>& LiveImageOwners() {
    static std::set<const ResourceManager*> owners;
    return owners;
}

// The downloaded file's requests leave the pending list; when it arrived they wait for the main
// thread in `finished`. The caller holds `m_DownPngFinshLock`.
void MoveDownloaded(std::vector<DownLoadFileInfo>& pending, std::vector<DownLoadFileInfo>& finished,
                    bool arrived, const std::string& file) {
    bool matched = false;
    for (std::size_t i = pending.size(); i-- > 0;) {
        if (pending[i].v_PathName != file) continue;
        matched = true;
        if (arrived) finished.push_back(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!matched) Log::Error("下载文件完成， 但是没有找到传递上来的文件名称：" + file);
}

// One callback that calls every callback of the record, or none when the record has none.
ObjectCallback DeliveryOf(DownLoadFileInfo info) {
    if (!info.HasCallback()) return {};
    return [info = std::move(info)](Ref<Object> result) { info.Deliver(result); };
}

// The texture's name: the image file's name without ".png".
std::string TextureName(const std::string& file) {
    return std::filesystem::path(file).stem().string();
}

}  // namespace

void ResourceManager::SyncLoadPng(std::string_view pPath, bool pIsNeedSprite, ObjectCallback pFinshCB) {
    const std::string key = AsciiLowered(pPath) + ".png";
    const std::string file = SandboxFileOf(key, "SyncLoadPng");
    if (file.empty()) return;
    SaveUseAssets(key);
    if (Vela::Engine::IsFile(file)) {
        SyncStartLoadPng(file, pIsNeedSprite, pFinshCB);
        return;
    }
    m_SyncDownLoadPngInfo = DownLoadFileInfo{file, key, {}, pIsNeedSprite};
    m_SyncDownLoadPngInfo.AddSameDownLoadCB(std::move(pFinshCB));
    bool downloaded = false;
    std::string error;
    Vela::DownloadUtil::GetInstance().DownloadFile(GetWebResPath(key), file,
                                                   [&](bool success, const std::string& text) {
                                                       downloaded = success;
                                                       error = text;
                                                   });
    // Taken out before anything is delivered: a callback may load another image.
    DownLoadFileInfo request = std::move(m_SyncDownLoadPngInfo);
    m_SyncDownLoadPngInfo = {};
    if (!downloaded) {
        Log::Error(key + "下载失败，错误信息为：" + error);
        return;
    }
    AppendDownFile(key);
    const bool needSprite = request.v_IsNeedSprite;
    SyncStartLoadPng(file, needSprite, DeliveryOf(std::move(request)));
}

void ResourceManager::AsyncLoadPng(std::string_view pPath, bool pIsNeedSprite, ObjectCallback pFinshCB) {
    const std::string key = AsciiLowered(pPath) + ".png";
    const std::string file = SandboxFileOf(key, "AsyncLoadPng");
    if (file.empty()) return;
    SaveUseAssets(key);
    if (Vela::Engine::IsFile(file)) {
        StartTask(AsyncStartLoadPng(file, pIsNeedSprite, std::move(pFinshCB)));
        return;
    }
    if (!IsNeedDownLoad(file, key, pIsNeedSprite, std::move(pFinshCB))) return;
    // The download engine joins requests for the same file, so the texture and the sprite request
    // of one image share one transfer.
    Vela::DownloadUtil::GetInstance().DownloadFileAsync(
        GetWebResPath(key), file, false, [this, file](bool success, const std::string&) {
            std::lock_guard lock(m_DownPngFinshLock);
            if (!LiveImageOwners().contains(this)) return;
            MoveDownloaded(m_AsyncDownLoadPngInfo, m_AsyncDownPngFinsh, success, file);
        });
}

bool ResourceManager::IsNeedDownLoad(const std::string& pPath, const std::string& pResName,
                                     bool pIsNeedSprite, ObjectCallback pFinshCB) {
    std::lock_guard lock(m_DownPngFinshLock);
    LiveImageOwners().insert(this);
    for (DownLoadFileInfo& pending : m_AsyncDownLoadPngInfo) {
        if (pending.v_PathName == pPath && pending.v_IsNeedSprite == pIsNeedSprite) {
            pending.AddSameDownLoadCB(std::move(pFinshCB));
            return false;
        }
    }
    DownLoadFileInfo request{pPath, pResName, {}, pIsNeedSprite};
    request.AddSameDownLoadCB(std::move(pFinshCB));
    m_AsyncDownLoadPngInfo.push_back(std::move(request));
    return true;
}

void ResourceManager::DownFinshAsyncLoadPngCB(bool pIsFinsh, const std::string& pInfo) {
    std::lock_guard lock(m_DownPngFinshLock);
    MoveDownloaded(m_AsyncDownLoadPngInfo, m_AsyncDownPngFinsh, pIsFinsh, pInfo);
}

void ResourceManager::StartFinishedImageLoads() {
    std::vector<DownLoadFileInfo> finished;
    {
        std::lock_guard lock(m_DownPngFinshLock);
        if (m_AsyncDownPngFinsh.empty()) return;
        finished.swap(m_AsyncDownPngFinsh);
    }
    // Started outside the lock, so a callback that asks for another image never waits on it.
    for (DownLoadFileInfo& request : finished) {
        std::string file = request.v_PathName;
        const bool needSprite = request.v_IsNeedSprite;
        StartTask(AsyncStartLoadPng(std::move(file), needSprite, DeliveryOf(std::move(request))));
    }
}

void ResourceManager::OnDestroy() {
    std::lock_guard lock(m_DownPngFinshLock);
    LiveImageOwners().erase(this);
    m_AsyncDownLoadPngInfo.clear();
    m_AsyncDownPngFinsh.clear();
}

void ResourceManager::SyncStartLoadPng(const std::string& pPathName, bool pIsNeedSprite,
                                       const ObjectCallback& pFinshCB) {
    if (!Vela::Engine::IsFile(pPathName)) {
        Log::Error(pPathName + "尝试加载一个不存在的文件？");
        return;
    }
    const Vela::Engine::WebResponse read = Vela::Engine::WebRequest::Fetch(Vela::Engine::FileUrl(pPathName));
    auto texture = read.Ok() ? Texture2D::FromPng(read.body, TextureName(pPathName))
                             : Vela::Engine::Result<Ref<Texture2D>>(Vela::Engine::Failure{read.error});
    if (!texture) {
        Log::Error(pPathName + "图片加载错误：" + texture.Error());
        return;
    }
    if (!pFinshCB) {
        Log::Error(pPathName + "的加载完成回调为空");
        Vela::Engine::Engine::Instance().DestroyImmediate(Ref<Object>(*texture));
        return;
    }
    if (pIsNeedSprite)
        pFinshCB(Texture2DToSprite(*texture));
    else
        pFinshCB(*texture);
}

Vela::Engine::Task ResourceManager::AsyncStartLoadPng(std::string pPathName, bool pIsNeedSprite,
                                                      ObjectCallback pFinshCB) {
    if (!Vela::Engine::IsFile(pPathName)) {
        Log::Error(pPathName + "加载文件不存在");
        co_return;
    }
    auto read =
        Vela::Engine::Engine::Instance().Web().Get(Vela::Engine::FileUrl(pPathName), Ref<Object>(this));
    co_await read;
    auto texture = read->Succeeded()
                       ? Texture2D::FromPng(read->Text(), TextureName(pPathName))
                       : Vela::Engine::Result<Ref<Texture2D>>(Vela::Engine::Failure{read->Error()});
    if (!texture) {
        Log::Error("图片加载错误：" + texture.Error());
        co_return;
    }
    if (!pFinshCB) {
        Log::Error("SyncLoadPngToTex2d");
        Vela::Engine::Engine::Instance().DestroyImmediate(Ref<Object>(*texture));
        co_return;
    }
    if (pIsNeedSprite)
        pFinshCB(Texture2DToSprite(*texture));
    else
        pFinshCB(*texture);
}

Ref<Sprite> ResourceManager::Texture2DToSprite(Ref<Texture2D> pTex) {
    return Sprite::OfWholeTexture(pTex);
}

}  // namespace Qorvn
