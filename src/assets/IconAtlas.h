#pragma once
// One atlas texture cut into a grid of equal cells, each holding one icon. Icons are copied into the
// texture's pixels as they arrive; the owner uploads the texture once per frame when any changed
// (`F_ApplyIfChanged`), so filling many cells in a frame costs one upload.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/IconNode.h"
#include "engine/render/Texture2D.h"

namespace Vela::Tool {

class IconAtlas {
public:
    // The prefix of every atlas texture's name, followed by the atlas's index.
    static constexpr std::string_view kTextureNamePrefix = "AtlasDynamic_";
    // The folder of the icon images, below which icon paths are named.
    static constexpr std::string_view kIconFolder = "Assets/art/ui/img/";

    IconAtlas() = default;
    IconAtlas(const IconAtlas&) = delete;
    IconAtlas& operator=(const IconAtlas&) = delete;

    // Creates the `texSize` square texture and its cells, with their sprites; false (logged) when
    // the texture cannot be created.
    bool F_InitAtlasInfo(std::int32_t index, std::int32_t texSize, std::int32_t gridSize, std::int32_t space);

    // The cell holding `name`, with one more user when `pIsUse`; null when none holds it.
    IconNode* GetIconByName(std::string_view name, bool pIsUse);
    // The first never-filled cell, else the first one nobody shows, else null.
    IconNode* GetCanReUseIcon();
    // Loads the icon at `path` into `node` (see LoadPngFinsh); on failure the cell is unchanged.
    void SetNewIconToAtlas(const std::string& path, IconNode& node);
    // Copies the loaded icon into the cell being filled and counts its first user.
    void LoadPngFinsh(Engine::Ref<Engine::Object> tex);

    // Uploads the texture when its pixels changed since the last upload.
    void F_ApplyIfChanged();

    std::int32_t RowNum() const { return m_iRowNum; }
    std::int32_t ColNum() const { return m_iColNum; }
    std::int32_t GridSize() const { return m_GridSize; }
    const std::vector<IconNode>& NodeList() const { return m_NodeList; }
    Engine::Ref<Engine::Texture2D> Tex() const { return m_Tex; }
    bool NeedApply() const { return m_needApply; }

private:
    std::int32_t m_iRowNum = 0;
    std::int32_t m_iColNum = 0;
    std::int32_t m_GridSize = 0;
    // Made once; never resized, so cells handed out stay where they are.
    std::vector<IconNode> m_NodeList;
    Engine::Ref<Engine::Texture2D> m_Tex;
    // The cell being filled and its icon, while the icon loads.
    IconNode* m_SyncChangeIcon = nullptr;
    std::string m_SyncChangePath;
    bool m_needApply = false;
};

}  // namespace Vela::Tool
