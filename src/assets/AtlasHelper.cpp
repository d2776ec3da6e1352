/*
 * Finds or fills an atlas cell for an icon path and hands the cell's sprite to an image or a
 * sprite renderer. Both show methods go through findCanUseIcon, which counts the new user, and
 * F_ReleaseIcon takes one user off again. Pixels copied into a cell reach the screen texture only
 * in OnLateUpdate, and OnDestroy takes down the sprites and textures.
 */
#include "assets/AtlasHelper.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace Vela::Tool {

using Engine::Log;

IconNode* AtlasHelper::findCanUseIcon(const std::string& path) {
    for (const auto& atlas : m_AtlasList)
        if (IconNode* node = atlas->GetIconByName(path, true)) return node;
    // Runs only after every atlas was searched for the path, so an icon held by a later atlas is
    // shared and not loaded a second time.
    for (const auto& atlas : m_AtlasList) {
        if (IconNode* node = atlas->GetCanReUseIcon()) {
            atlas->SetNewIconToAtlas(path, *node);
            return node;
        }
    }
    IconAtlas* atlas = CreatOtherAtlas();
    if (!atlas) return nullptr;
    IconNode* node = atlas->GetCanReUseIcon();
    if (!node) {
        Log::Error("新增加了图集，怎么还是无法找到空闲的位置");
        return nullptr;
    }
    atlas->SetNewIconToAtlas(path, *node);
    return node;
}

IconAtlas* AtlasHelper::CreatOtherAtlas() {
    auto atlas = std::make_unique<IconAtlas>();
    // Taken before the atlas is appended, so it equals the atlas's position: the first is 0. With
    // the default sizes one atlas has 12 x 12 = 144 cells.
    const auto index = static_cast<std::int32_t>(m_AtlasList.size());
    if (!atlas->F_InitAtlasInfo(index, m_DefaultTexSize, m_DefaultGridSize, m_GridSpace)) {
        Log::Error("创建图集失败，图集序号为：" + std::to_string(index));
        return nullptr;
    }
    m_CurrShowTex.push_back(atlas->Tex());
    m_AtlasList.push_back(std::move(atlas));
    return m_AtlasList.back().get();
}

void AtlasHelper::F_ChangeImageIcon(Engine::Ref<Engine::Image> pSprite, std::string_view pImagePath) {
    Engine::Image* image = pSprite.Get();
    if (!image) {
        Log::Error("F_ChangeImageIcon: no image to show the icon " + Engine::QuotedForLog(pImagePath));
        return;
    }
    if (IconNode* node = findCanUseIcon(std::string(pImagePath))) image->spriteObject = node->V_Image();
}

void AtlasHelper::F_ChangeSpriteRendererIcon(Engine::Ref<Engine::SpriteRenderer> pSprite,
                                             std::string_view pImagePath) {
    Engine::SpriteRenderer* renderer = pSprite.Get();
    if (!renderer) {
        Log::Error("F_ChangeSpriteRendererIcon: no sprite renderer to show the icon " +
                   Engine::QuotedForLog(pImagePath));
        return;
    }
    if (IconNode* node = findCanUseIcon(std::string(pImagePath))) renderer->sprite = node->V_Image();
}

void AtlasHelper::F_ReleaseIcon(std::string_view pIconPath) {
    for (const auto& atlas : m_AtlasList) {
        // False asks for the cell without counting a user, which would cancel the release below.
        IconNode* node = atlas->GetIconByName(pIconPath, false);
        if (!node) continue;
        node->F_Release();
        // A count of 1 drops to 0 silently; one release more gives -1 and is logged.
        if (node->V_Ref() < 0) Log::Error("有图标引用计数竟然小于0了，名称为：" + std::string(pIconPath));
        return;
    }
}

void AtlasHelper::OnLateUpdate() {
    for (const auto& atlas : m_AtlasList) atlas->F_ApplyIfChanged();
}

void AtlasHelper::OnDestroy() {
    // The atlases' textures and cell sprites are assets: they go with their owner.
    Engine::Engine& engine = Engine::Engine::Instance();
    for (const auto& atlas : m_AtlasList)
        for (const IconNode& node : atlas->NodeList())
            engine.DestroyImmediate(Engine::Ref<Engine::Object>(node.V_Image()));
    for (const Engine::Ref<Engine::Texture2D>& texture : m_CurrShowTex)
        engine.DestroyImmediate(Engine::Ref<Engine::Object>(texture));
    // Cleared last, because the loops above take the sprites from the cells.
    m_AtlasList.clear();
    m_CurrShowTex.clear();
}

}  // namespace Vela::Tool
