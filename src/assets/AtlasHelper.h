#pragma once
// Owner of the dynamic icon atlases: icons (single image files) are packed at run time into shared
// atlas textures, so the UI draws hundreds of icons from a few textures. Created at boot on
// "AtlasHelperRoot", which survives scene loads.
//
// Each show of an icon (`F_ChangeImageIcon`, `F_ChangeSpriteRendererIcon`) counts one user of its
// cell; the caller releases it once per show (`F_ReleaseIcon`) when the image is reused or gone. A
// cell nobody shows is refilled with another icon when one is needed; when every cell of every
// atlas is in use a new atlas is made. Atlases live as long as the helper. Textures changed during
// a frame are uploaded once each after all updates of the frame. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/IconAtlas.h"
#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Images.h"

namespace Vela::Tool {

class AtlasHelper : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "AtlasHelper";

    // Shows the icon at `pImagePath` (below the icon folder) on the image or sprite renderer.
    void F_ChangeImageIcon(Engine::Ref<Engine::Image> pSprite, std::string_view pImagePath);
    void F_ChangeSpriteRendererIcon(Engine::Ref<Engine::SpriteRenderer> pSprite, std::string_view pImagePath);
    // One user of the icon's cell fewer; nothing for an icon no atlas holds.
    void F_ReleaseIcon(std::string_view pIconPath);

    // The cell that shows `path`, with one more user, filled first when no cell holds it; null
    // when no cell can be had.
    IconNode* findCanUseIcon(const std::string& path);
    // A new atlas at the end of the list; null (logged) when its texture cannot be made.
    IconAtlas* CreatOtherAtlas();

    const std::vector<std::unique_ptr<IconAtlas>>& AtlasList() const { return m_AtlasList; }
    const std::vector<Engine::Ref<Engine::Texture2D>>& CurrShowTex() const { return m_CurrShowTex; }

    void OnLateUpdate() override;
    void OnDestroy() override;

    // Set in scenes; used for atlases made afterwards.
    std::int32_t m_DefaultTexSize = 1024;
    std::int32_t m_DefaultGridSize = 80;
    std::int32_t m_GridSpace = 1;

private:
    std::vector<std::unique_ptr<IconAtlas>> m_AtlasList;
    // Every atlas texture, in creation order, for inspection.
    std::vector<Engine::Ref<Engine::Texture2D>> m_CurrShowTex;
};

}  // namespace Vela::Tool
