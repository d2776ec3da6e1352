#include "assets/IconAtlas.h"

#include "assets/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace Vela::Tool {

using Engine::Log;

bool IconAtlas::F_InitAtlasInfo(std::int32_t index, std::int32_t texSize, std::int32_t gridSize,
                                std::int32_t space) {
    // As many cells per side as fit with the spacing between them (12 of 80 in 1024 with 1 pixel).
    const std::int32_t cells =
        gridSize > 0 && space >= 0 && texSize >= gridSize ? (texSize + space) / (gridSize + space) : 0;
    if (cells == 0) {
        Log::Error("an atlas of " + std::to_string(texSize) + " pixels holds no cell of " +
                   std::to_string(gridSize) + " pixels spaced " + std::to_string(space));
        return false;
    }
    auto texture =
        Engine::Texture2D::Create(texSize, texSize, std::string(kTextureNamePrefix) + std::to_string(index));
    if (!texture) {
        Log::Error(texture.Error());
        return false;
    }
    m_Tex = *texture;
    m_Tex->filterMode = Engine::FilterMode::Bilinear;
    m_Tex->wrapMode = Engine::TextureWrapMode::Clamp;
    m_Tex->mipmaps = false;
    m_GridSize = gridSize;
    m_iRowNum = cells;
    m_iColNum = cells;
    m_NodeList.reserve(std::size_t(cells) * std::size_t(cells));
    const float size = float(gridSize);
    for (std::int32_t row = 0; row < m_iRowNum; ++row) {
        for (std::int32_t col = 0; col < m_iColNum; ++col) {
            const float x = float(col * (gridSize + space)), y = float(row * (gridSize + space));
            m_NodeList.emplace_back(row, col, gridSize, space,
                                    Engine::Sprite::Create(m_Tex, {x, y, size, size}));
        }
    }
    return true;
}

IconNode* IconAtlas::GetIconByName(std::string_view name, bool pIsUse) {
    // An empty name would match every cell that was never filled.
    if (name.empty()) return nullptr;
    for (IconNode& node : m_NodeList) {
        if (node.V_Path() != name) continue;
        if (pIsUse) node.F_AddRef();
        return &node;
    }
    return nullptr;
}

IconNode* IconAtlas::GetCanReUseIcon() {
    for (IconNode& node : m_NodeList)
        if (node.V_Path().empty()) return &node;
    for (IconNode& node : m_NodeList)
        if (node.V_Ref() <= 0) return &node;
    return nullptr;
}

void IconAtlas::SetNewIconToAtlas(const std::string& path, IconNode& node) {
    m_SyncChangeIcon = &node;
    m_SyncChangePath = path;
    if (Qorvn::ResourceManager* manager = Qorvn::ResourceManager::Instance.Get()) {
        // Delivered before SyncLoadPng returns.
        manager->SyncLoadPng(std::string(kIconFolder) + path, false,
                             [this](Engine::Ref<Engine::Object> tex) { LoadPngFinsh(tex); });
    } else {
        Log::Error("no resource manager to load the icon " + Engine::QuotedForLog(path));
    }
    m_SyncChangeIcon = nullptr;
    m_SyncChangePath.clear();
}

void IconAtlas::LoadPngFinsh(Engine::Ref<Engine::Object> tex) {
    if (!m_SyncChangeIcon) return;
    const std::string& path = m_SyncChangePath;
    if (!tex) {
        Log::Error("有道具图片未加载到，路径为：" + path);
        return;
    }
    Engine::Texture2D* icon = Engine::RefCast<Engine::Texture2D>(tex).Get();
    if (!icon) {
        Log::Error("有道具图片加载格式不对，路径为：" + path);
        return;
    }
    // The icon was loaded for its pixels alone: it goes once they are copied (or refused).
    struct Discard {
        Engine::Texture2D* texture;
        ~Discard() { Engine::Engine::Instance().DestroyImmediate(*texture); }
    } discard{icon};
    if (icon->Width() > m_GridSize || icon->Height() > m_GridSize) {
        Log::Error("有道具图片尺寸不对，路径为：" + path);
        return;
    }
    if (!m_Tex) {
        Log::Error("the atlas texture is gone; the icon " + Engine::QuotedForLog(path) + " cannot be shown");
        return;
    }
    if (Engine::Status copied = m_Tex->SetPixels(m_SyncChangeIcon->V_iStartPixelRow(),
                                                 m_SyncChangeIcon->V_iStartPixelCol(), icon->Pixels());
        !copied) {
        Log::Error(copied.Error());
        return;
    }
    m_SyncChangeIcon->SetV_Path(path);
    // The new icon has the one user it was filled for, whatever an over-release of the cell's
    // previous icon left in the count (a count of 0 would let the next icon overwrite it at once).
    m_SyncChangeIcon->SetV_Ref(1);
    m_needApply = true;
}

void IconAtlas::F_ApplyIfChanged() {
    if (!m_needApply) return;
    if (Engine::Texture2D* texture = m_Tex.Get()) texture->Apply();
    m_needApply = false;
}

}  // namespace Vela::Tool
