#pragma once
// A resource manager on a fresh engine, with a sandbox, an installed-package folder and a real
// local update server. The release below is a small one with a dependency chain:
//
//   ui/main.corvel3d    Hero (template), notes (text)   depends on font/a, ui/common
//   ui/common.corvel3d  Button (texture)                depends on font/a
//   font/a.corvel3d     A (text)
//   assets/res/environments/level/town.corvel3d   the scene Town (objects Scene, Effect)
//
// `Install(skip)` puts it in the sandbox except the named files; the server always has all of it.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "BundleRelease.h"
#include "TempFolder.h"
#include "TestAssembly.h"
#include "assets/ResourceManager.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/io/FileIO.h"
#include "engine/render/PngCodec.h"
#include "registry/AppConst.h"
#include "support/TestHttpServer.h"
#include "update/DownloadUtil.h"

namespace Qorvn::Testing {

inline constexpr std::string_view kChannel = "ABCDEFGHIJKLMNO";

inline std::string RedPng() {
    auto bitmap = Vela::Engine::Bitmap::Create(2, 2, {255, 0, 0, 255});
    return *Vela::Engine::EncodePng(*bitmap);
}

inline Vela::Testing::Release SampleRelease() {
    using Kind = Vela::Engine::BundleAssetKind;
    return BundleRelease(
        {
            {"ui/main.corvel3d",
             {{"Assets/UI/Main/Hero.template.json", Kind::ObjectTemplate, TemplateNamed("Hero")},
              {"Assets/UI/Main/notes.txt", Kind::Text, "notes"}},
             {"font/a.corvel3d", "ui/common.corvel3d"}},
            {"ui/common.corvel3d",
             {{"Assets/UI/Common/Button.png", Kind::Texture, RedPng()}},
             {"font/a.corvel3d"}},
            {"font/a.corvel3d", {{"Assets/Font/A.txt", Kind::Text, "a"}}, {}},
            {"assets/res/environments/level/town.corvel3d",
             {{"Assets/Res/Environments/Level/Town.scene.json", Kind::Scene,
               R"({"objects": [{"name": "Scene"}, {"name": "Effect"}]})"}},
             {"ui/common.corvel3d", "font/a.corvel3d"},
             true},
        },
        "assets/ui/main/hero|ui/main|Hero\n"
        "assets/ui/main/notes|ui/main.corvel3d|notes\r\n"
        "assets/ui/common/button|ui/common|Button\n"
        "assets/escape|../../outside|x\n"
        "short|line\n");
}

class ResourceTest : public ::testing::Test {
protected:
    ResourceTest() {
        Vela::Engine::Application::Reset();
        Vela::Engine::Application::SetDataPath(package.Path());
        Vela::Engine::Application::SetSandboxPath(sandbox.Path());
        Vela::AppSettings settings;
        settings.webUrl = server.Url(std::string(kChannel) + "/");
        Vela::AppConst::UseSettings(settings);
        Vela::Testing::WriteServerRelease(web.Path(), kChannel, release);
        auto host = Vela::Engine::SceneObject::Create("Managers");
        engine->DontDestroyOnLoad(host);
        manager = host->AddComponent<ResourceManager>().Get();
    }
    ~ResourceTest() override {
        Vela::DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(10));
        engine.reset();
        Vela::AppConst::UseSettings({});
        Vela::Engine::Application::Reset();
    }

    // The release in the sandbox, without the files named in `skip`.
    void Install(const std::set<std::string>& skip = {}) {
        for (const auto& file : release.files)
            if (!skip.count(file.path)) Put(file.path, file.content);
        Put("files.txt", release.FilesTxt());
    }
    void Put(std::string_view relative, std::string_view bytes) const {
        ASSERT_TRUE(Vela::Engine::WriteFileAtomic(sandbox / relative, bytes)) << relative;
    }
    std::string Text(std::string_view relative) const {
        return Vela::Engine::ReadFile(sandbox / relative).ValueOr("<missing>");
    }
    std::string ServerPath(std::string_view file) const {
        return "/" + std::string(kChannel) + "/Android/assetbundles/" + std::string(file);
    }
    std::string Md5Of(std::string_view path) const {
        return Vela::Testing::Md5Hex(release.Find(path)->content);
    }
    std::set<std::string> Loaded() const {
        std::set<std::string> keys;
        for (const auto& [key, bundle] : manager->m_LoadedAssetBundles)
            if (bundle) keys.insert(key);
        return keys;
    }
    // One frame, after the workers and the download thread had their turn.
    void Frame() {
        engine->Workers().WaitIdle();
        Vela::DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(5));
        engine->Step();
    }
    template <class Predicate>
    bool RunUntil(Predicate done, int frames = 300) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }

    Vela::Testing::TempFolder package, sandbox, web;
    Vela::Testing::TestHttpServer server{web.Path()};
    Vela::Testing::Release release = SampleRelease();
    Vela::Engine::LogCapture log;
    std::unique_ptr<Vela::Engine::Engine> engine = std::make_unique<Vela::Engine::Engine>();
    ResourceManager* manager = nullptr;
};

}  // namespace Qorvn::Testing
