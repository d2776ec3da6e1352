#pragma once
// The resource-manager fixture with PNG images: written into the sandbox or onto the update server
// under their image keys ("assets/art/ui/img/sword.png"), and a record of what callbacks received.

#include <mutex>
#include <string>
#include <vector>

#include "ResourceFixture.h"
#include "engine/render/Bitmap.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace Qorvn::Testing {

// A `width` × `height` PNG of one colour.
inline std::string SolidPng(int width, int height, Vela::Engine::Rgba8 color) {
    auto bitmap = Vela::Engine::Bitmap::Create(width, height, color);
    return *Vela::Engine::EncodePng(*bitmap);
}

// What image callbacks received, in order: "texture WxH", "sprite WxH" or "null".
struct Deliveries {
    std::vector<std::string> got;
    std::vector<Vela::Engine::Ref<Vela::Engine::Object>> objects;

    ObjectCallback Note() {
        return [this](Vela::Engine::Ref<Vela::Engine::Object> object) {
            objects.push_back(object);
            if (auto* texture = Vela::Engine::RefCast<Vela::Engine::Texture2D>(object).Get())
                got.push_back("texture " + Size(texture->Width(), texture->Height()));
            else if (auto* sprite = Vela::Engine::RefCast<Vela::Engine::Sprite>(object).Get())
                got.push_back("sprite " +
                              Size(int(sprite->TextureRect().width), int(sprite->TextureRect().height)));
            else
                got.push_back(object ? "other" : "null");
        };
    }
    static std::string Size(int width, int height) {
        return std::to_string(width) + "x" + std::to_string(height);
    }
};

class ImageTest : public ResourceTest {
protected:
    void PutImage(std::string_view key, std::string_view png) const { Put(key, png); }
    void ServeImage(std::string_view key, std::string_view png) const {
        ASSERT_TRUE(Vela::Engine::WriteFileAtomic(
            web / (std::string(kChannel) + "/Android/assetbundles/" + std::string(key)), png));
    }
    // The waiting asynchronous requests, read under their lock (the download thread changes them).
    std::vector<DownLoadFileInfo> Pending() const {
        std::lock_guard lock(ResourceManager::m_DownPngFinshLock);
        return manager->m_AsyncDownLoadPngInfo;
    }
    // Frames until `done`, waiting for the download thread before each.
    template <class Predicate>
    bool FramesUntil(Predicate done) {
        return RunUntil(done, 60);
    }
};

}  // namespace Qorvn::Testing
