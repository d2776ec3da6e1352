// Loaded bundles: assets found by name and type, decoded from their payloads, kept or destroyed with
// the bundle; the bundle as an asset source of templates and scenes; scrambled files; loads on
// workers; damaged payloads refused with their reason.

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneManager.h"
#include "engine/io/FileIO.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Images.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// One colour throughout, so checking a single pixel of the decoded texture is enough.
std::string Png(int width, int height, Rgba8 colour) {
    auto bitmap = Bitmap::Create(width, height, colour);
    return *EncodePng(*bitmap);
}

// A 16-bit mono wave of the given samples at 8000 Hz.
std::string Wave(const std::vector<std::int16_t>& samples) {
    // Appends the lowest `bytes` bytes of `v`, low byte first, as RIFF requires: 8000 (0x1F40) in
    // four bytes is 40 1F 00 00.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    std::string data;
    // The cast to 16 bits keeps a negative sample's bit pattern: -32768 becomes 0x8000, written as
    // 00 80.
    for (std::int16_t s : samples) le(data, std::uint16_t(s), 2);
    std::string wave = "RIFF";
    // The RIFF size counts all that follows its own field: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data chunk's header make 36, plus the samples. Three samples give 42.
    le(wave, std::uint32_t(36 + data.size()), 4);
    wave += "WAVEfmt ";
    // The length of the format fields that follow, up to the bits per sample.
    le(wave, 16, 4);
    le(wave, 1, 2);      // PCM
    le(wave, 1, 2);      // mono
    le(wave, 8000, 4);   // rate
    // 8000 samples a second of one channel and 2 bytes each.
    le(wave, 16000, 4);  // bytes per second
    le(wave, 2, 2);      // block
    le(wave, 16, 2);     // bits
    wave += "data";
    le(wave, std::uint32_t(data.size()), 4);
    return wave + data;
}

// One entry of each of six kinds. The template and the material name the texture by its full entry
// path, so that path must stay the same in all three places.
std::string UiBundle() {
    BundleWriter writer;
    EXPECT_TRUE(writer.Add(
        "Assets/UI/Main.template.json", BundleAssetKind::ObjectTemplate,
        R"({"name": "Main", "components": [{"type": "Image", "fields": {"sprite": "Assets/UI/Button.png"}}]})"));
    // Width and height differ, so a swap of the two would show in the size checks.
    EXPECT_TRUE(writer.Add("Assets/UI/Button.png", BundleAssetKind::Texture, Png(4, 2, {255, 0, 0, 255})));
    EXPECT_TRUE(writer.Add("Assets/UI/notes.txt", BundleAssetKind::Text, "hello"));
    // Samples whose decoded values are exact in floating point: divided by 32768 they give 0, 0.5
    // and -1, so the test can compare without a tolerance.
    EXPECT_TRUE(writer.Add("Assets/UI/Click.wav", BundleAssetKind::AudioClip, Wave({0, 16384, -32768})));
    EXPECT_TRUE(
        writer.Add("Assets/UI/Stone.mat.json", BundleAssetKind::Material,
                   R"({"shader": "Unlit", "color": [1, 0.5, 0, 1], "mainTexture": "Assets/UI/Button.png"})"));
    // The largest coordinates are 1, 2 and 0, which the test expects back as the upper corner of
    // the bounds.
    EXPECT_TRUE(writer.Add("Assets/UI/Quad.mesh.json", BundleAssetKind::Mesh,
                           R"({"vertices": [[0,0,0],[1,0,0],[1,2,0]], "triangles": [0,1,2]})"));
    return writer.Bytes();
}

class AssetBundleTest : public EngineTest {
protected:
    // Puts the bytes in the test's own folder and returns the path, ready to pass to a load; a
    // failed write is reported here, not as a puzzling load error later.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(WriteFileAtomic(folder / name, bytes));
        return folder / name;
    }
    Vela::Testing::TempFolder folder;
    LogCapture log;
};

TEST_F(AssetBundleTest, AssetsAreFoundByEntryFileOrAssetNameAndMadeAsTheTypeAskedFor) {
    auto bundle = AssetBundle::LoadFromFile(Write("ui.corvel3d", UiBundle()));
    ASSERT_TRUE(bundle) << bundle.Error();
    Ref<AssetBundle> ui = *bundle;

    auto text = RefCast<TextAsset>(ui->LoadAsset("Assets/UI/notes.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hello");
    // The asset's name is the entry's file name without folder or extension.
    EXPECT_EQ(text->Name(), "notes");

    // File name and asset name, ignoring case; a type narrows the choice.
    auto texture = RefCast<Texture2D>(ui->LoadAsset("button.png"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->GetPixel(0, 0), (Rgba8{255, 0, 0, 255}));
    // The entry is stored as a texture, yet it also answers a request for a sprite: one that
    // covers the whole 4 by 2 image with its pivot in the middle. The type asked for decides which
    // object is made.
    auto sprite = RefCast<Sprite>(ui->LoadAsset("BUTTON", &TypeOf<Sprite>()));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->TextureRect(), (Rect{0, 0, 4, 2}));
    EXPECT_EQ(sprite->Pivot(), glm::vec2(0.5f, 0.5f));

    // A request for a scene object gets the template to instantiate.
    auto main = RefCast<TemplateAsset>(ui->LoadAsset("Main", &TypeOf<SceneObject>()));
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->Template());

    auto clip = RefCast<AudioClip>(ui->LoadAsset("Click"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Frequency(), 8000);
    EXPECT_THAT(clip->Data(), ElementsAre(0.0f, 0.5f, -1.0f));
    auto material = RefCast<Material>(ui->LoadAsset("Stone"));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->values.shader, "Unlit");
    // The material carries the texture's path as written in its JSON, which is all this test
    // checks of the reference.
    EXPECT_EQ(material->values.mainTexture.path, "Assets/UI/Button.png");
    auto mesh = RefCast<Mesh>(ui->LoadAsset("Quad"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Data().boundsMax, glm::vec3(1, 2, 0));

    // What no entry can make is an error naming the bundle and the name.
    EXPECT_FALSE(ui->LoadAsset("notes", &TypeOf<Texture2D>()));
    EXPECT_FALSE(ui->LoadAsset("Missing"));
    // The failed loads above return null and leave their reason in the log. PathForLog spells the
    // temporary folder's path here, so the expected text is built the same way for any folder.
    EXPECT_TRUE(log.Contains("bundle " + PathForLog(folder / "ui.corvel3d") + " has no asset \"Missing\""));
}

TEST_F(AssetBundleTest, UnloadKeepsOrDestroysWhatWasTakenAndStopsServingPaths) {
    // Each pass opens a fresh bundle, because Unload ends the one it is called on.
    for (bool thorough : {false, true}) {
        auto bundle = AssetBundle::LoadFromMemory(UiBundle(), "ui");
        ASSERT_TRUE(bundle);
        Ref<AssetBundle> ui = *bundle;
        Ref<Asset> sprite = ui->LoadAsset("Button", &TypeOf<Sprite>());
        // Taken before the unload, since a thorough one destroys the sprite and it could no longer
        // be asked for its texture.
        Ref<Texture2D> underSprite = RefCast<Sprite>(sprite)->Texture();
        EXPECT_TRUE(engine->Assets().Exists("Assets/UI/Button.png"));
        ui->Unload(thorough);
        // The bundle's own reference turns null in both modes; only the assets taken from it
        // depend on the flag.
        EXPECT_FALSE(ui);
        EXPECT_FALSE(engine->Assets().Exists("Assets/UI/Button.png"));
        EXPECT_EQ(bool(sprite), !thorough) << thorough;
        EXPECT_EQ(bool(underSprite), !thorough) << thorough;
    }
}

TEST_F(AssetBundleTest, AnAssetAskedForAgainIsTheSameObjectWhileItLives) {
    auto bundle = AssetBundle::LoadFromMemory(UiBundle(), "ui");
    ASSERT_TRUE(bundle);
    Ref<AssetBundle> ui = *bundle;
    // Drives a load to its end: WaitIdle lets the workers finish their part, then a frame lets the
    // engine take over the result. The limit of 20 frames makes a load that never finishes fail
    // the test instead of hanging it.
    auto step = [&](const std::shared_ptr<AssetLoad>& load) {
        for (int i = 0; i < 20 && !load->IsDone(); ++i) {
            engine->Workers().WaitIdle();
            engine->Step();
        }
        return load->Result();
    };
    // The store may already hold objects of the engine's own, so the test compares the growth and
    // not the total.
    const std::size_t before = engine->Assets().Objects().Count();
    Ref<Asset> notes = ui->LoadAsset("notes");
    EXPECT_EQ(ui->LoadAsset("Assets/UI/notes.txt"), notes) << "by another of its names";
    // The asynchronous path must also find the object that the direct load made.
    EXPECT_EQ(step(ui->LoadAssetAsync("notes")), notes);
    // Two background reads of one entry in flight: the first object made stays.
    auto first = ui->LoadAssetAsync("Click"), second = ui->LoadAssetAsync("Click");
    // C++ does not fix which argument is evaluated first. It makes no difference here, as both
    // loads were started before either is stepped.
    EXPECT_EQ(step(first), step(second));
    // A sprite's texture is the texture of the entry.
    Ref<Sprite> sprite = RefCast<Sprite>(ui->LoadAsset("Button", &TypeOf<Sprite>()));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(ui->LoadAsset("Button", &TypeOf<Texture2D>()), Ref<Asset>(sprite->Texture()));
    // The repeated requests for the notes, the clip and the texture add nothing to the count.
    EXPECT_EQ(engine->Assets().Objects().Count(), before + 4)
        << "notes, the clip, the sprite and its texture";

    // Once destroyed, the next request makes a new one.
    engine->DestroyImmediate(notes);
    Ref<Asset> again = ui->LoadAsset("notes");
    // A reference to a destroyed object tests as false, so this check must come with the next one:
    // a null result would not show that a new asset was made.
    EXPECT_TRUE(again);
    EXPECT_NE(again, notes);
}

TEST_F(AssetBundleTest, ALoadedBundleServesTheSpritesOfTemplatesAndItsScenesByName) {
    BundleWriter level;
    // Marks the bundle as one that holds scenes, whose entries are then listed by GetAllScenePaths
    // and found by the scene manager.
    level.SetSceneBundle(true);
    ASSERT_TRUE(level.Add("Assets/Levels/Town.scene.json", BundleAssetKind::Scene,
                          R"({"objects": [{"name": "Scene"}, {"name": "Effect"}]})"));
    auto town = AssetBundle::LoadFromMemory(level.Bytes(), "town");
    ASSERT_TRUE(town);
    EXPECT_THAT((*town)->GetAllScenePaths(), ElementsAre("Assets/Levels/Town.scene.json"));
    // The scene is asked for by its short name, without the folder or the ".scene.json" ending; an
    // open bundle is enough to make it known.
    auto load = engine->Scenes().LoadAsync("Town");
    ASSERT_TRUE(load);
    for (int i = 0; i < 20 && !load->IsDone(); ++i) {
        engine->Workers().WaitIdle();
        engine->Step();
    }
    ASSERT_TRUE(load->Succeeded()) << load->Error();
    EXPECT_TRUE(engine->Find("Scene"));
    EXPECT_TRUE(engine->Find("Effect"));

    // Unloaded, the scene is no longer known.
    (*town)->Unload(false);
    EXPECT_FALSE(engine->Scenes().Exists("Town"));
}

TEST_F(AssetBundleTest, AsynchronousLoadsOpenAndDecodeOnWorkers) {
    auto open = AssetBundle::LoadFromFileAsync(Write("ui.corvel3d", UiBundle()));
    // Four bytes against a header of 16, so the file is refused for its length before anything in
    // it is read as an entry.
    auto broken = AssetBundle::LoadFromFileAsync(Write("broken.corvel3d", "VBDL"));
    // Both loads share the loop, which goes on until each is done, whether it succeeded or failed.
    for (int i = 0; i < 20 && !(open->IsDone() && broken->IsDone()); ++i) {
        engine->Workers().WaitIdle();
        engine->Step();
    }
    ASSERT_TRUE(open->Succeeded()) << open->Error();
    EXPECT_THAT(broken->Error(), HasSubstr("shorter than its 16-byte header"));
    Ref<AssetBundle> ui = open->Bundle();

    auto asset = ui->LoadAssetAsync("Button", &TypeOf<Texture2D>());
    auto missing = ui->LoadAssetAsync("Nothing");
    // A name the bundle lacks fails at once, on the calling thread; an entry that exists is not
    // done before a frame has been stepped.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_FALSE(asset->IsDone());
    for (int i = 0; i < 20 && !asset->IsDone(); ++i) {
        engine->Workers().WaitIdle();
        engine->Step();
    }
    ASSERT_TRUE(asset->Succeeded()) << asset->Error();
    EXPECT_TRUE(RefCast<Texture2D>(asset->Result()));
    // The failed request leaves nothing behind in the bundle's list of live objects.
    EXPECT_THAT(ui->LoadedObjects(), ElementsAre(asset->Result()));

    // A bundle unloaded while its asset is read fails the load instead of handing out an orphan.
    auto late = ui->LoadAssetAsync("notes");
    // The unload must come before the next Step, which is where the finished read would be handed
    // over.
    ui->Unload(false);
    engine->Workers().WaitIdle();
    engine->Step();
    ASSERT_TRUE(late->IsDone());
    EXPECT_THAT(late->Error(), HasSubstr("was unloaded"));
}

TEST_F(AssetBundleTest, ScrambledFilesReadThroughTheKeyAndAreRefusedWithoutIt) {
    const std::string key = "abcdefghijklmno";
    std::string plain = UiBundle();
    std::string scrambled(BundleFormat::kScrambleMark);
    // XOR with the repeating key, so applying it a second time restores the bytes. The position
    // counts from the first byte after the mark: with 15 key bytes, byte 15 uses the first key
    // byte again.
    for (std::size_t i = 0; i < plain.size(); ++i) scrambled.push_back(char(plain[i] ^ key[i % key.size()]));
    const auto file = Write("scrambled.corvel3d", scrambled);

    // Tried before any key is set, as the refusal depends on that.
    auto refused = AssetBundle::LoadFromFile(file);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.Error(), HasSubstr("is scrambled and no scramble key is set"));

    AssetBundle::SetScrambleKey(key);
    auto bundle = AssetBundle::LoadFromFile(file);
    // The key is static and shared by all bundles, so it is reset before the assertion, which
    // could leave the test early and pass the key on to later ones. The entry read below shows
    // that an open bundle no longer needs it.
    AssetBundle::SetScrambleKey({});
    ASSERT_TRUE(bundle) << bundle.Error();
    auto text = RefCast<TextAsset>((*bundle)->LoadAsset("notes"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hello");
}

TEST_F(AssetBundleTest, DamagedPayloadsAreRefusedWithTheirReason) {
    BundleWriter writer;
    // The writer stores payloads without decoding them, so adding the damaged entries and opening
    // the bundle both succeed; the errors come when each asset is loaded.
    ASSERT_TRUE(writer.Add("bad.png", BundleAssetKind::Texture, "\x89PNG not really"));
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop. The format chunk claims 0xFFFF = 65535 bytes although the data ends after its 20
    // bytes.
    ASSERT_TRUE(writer.Add("bad.wav", BundleAssetKind::AudioClip,
                           std::string("RIFF\0\0\0\0WAVEfmt \xff\xff\0\0", 20)));
    ASSERT_TRUE(writer.Add("bad.mat.json", BundleAssetKind::Material, R"({"color": [1, 2]})"));
    // There is a single vertex, so index 0 is valid and index 7 is not.
    ASSERT_TRUE(writer.Add("bad.mesh.json", BundleAssetKind::Mesh,
                           R"({"vertices": [[0,0,0]], "triangles": [0,0,7]})"));
    ASSERT_TRUE(writer.Add("bad.template.json", BundleAssetKind::ObjectTemplate, R"({"name": )"));
    // "a" depends on "b", but "b" has no entry of its own in the list.
    ASSERT_TRUE(writer.Add("AssetBundleManifest", BundleAssetKind::Manifest,
                           R"({"format": 1, "bundles": {"a": ["b"]}})"));
    auto bundle = AssetBundle::LoadFromMemory(writer.Bytes(), "damaged");
    ASSERT_TRUE(bundle);
    // Each name is paired with a part of its expected error. For the PNG and the template only the
    // entry's name is checked, which leaves the decoder's wording free to change.
    const std::pair<const char*, const char*> cases[] = {
        {"bad.png", "bad.png"},
        {"bad.wav", "runs past the end"},
        {"bad.mat.json", "\"color\" is not four numbers"},
        {"bad.mesh.json", "does not name a vertex"},
        {"bad.template.json", "bad.template.json"},
        {"AssetBundleManifest", "which it does not list"},
    };
    for (const auto& [name, reason] : cases) {
        // TryLoadAsset hands the error to the caller, so each reason can be checked on its own
        // without searching the log.
        auto asset = (*bundle)->TryLoadAsset(name);
        ASSERT_FALSE(asset) << name;
        EXPECT_THAT(asset.Error(), HasSubstr(reason)) << name;
    }
    // A failed decode must not leave a half-made object registered with the bundle.
    EXPECT_TRUE((*bundle)->LoadedObjects().empty());
}

TEST(AssetBundleManifestTest, ReadsTheDependencyListsAndRefusesBrokenGraphs) {
    // Two bundles share the font, which is allowed: a dependency reached by two ways is not a
    // cycle. Each list comes back in the order written, as the next check expects.
    auto graph = AssetBundleManifest::Parse(
        R"({"format": 1, "bundles": {"ui/main.corvel3d": ["font/a.corvel3d", "ui/common.corvel3d"],
            "ui/common.corvel3d": ["font/a.corvel3d"], "font/a.corvel3d": []}})");
    ASSERT_TRUE(graph) << graph.Error();
    EXPECT_THAT(graph->at("ui/main.corvel3d"), ElementsAre("font/a.corvel3d", "ui/common.corvel3d"));
    // In order: no JSON at all, a format number other than 1, no bundle table, a string in place
    // of a list, a number in place of a name, and a bundle that depends on itself.
    const char* broken[] = {
        "not json",
        R"({"format": 2, "bundles": {}})",
        R"({"format": 1})",
        R"({"format": 1, "bundles": {"a": "b"}})",
        R"({"format": 1, "bundles": {"a": [1]}})",
        R"({"format": 1, "bundles": {"a": ["a"]}})",
    };
    for (const char* json : broken) EXPECT_FALSE(AssetBundleManifest::Parse(json)) << json;
}

}  // namespace
}  // namespace Vela::Engine::Testing
