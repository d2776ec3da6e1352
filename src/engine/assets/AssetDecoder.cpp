/*
 * Takes a bundle entry from raw bytes to an engine asset in two stages. TypeMadeFor first settles
 * which type an entry can give for a request. DecodeAsset then parses the bytes into plain data,
 * chosen by the entry's kind, and stores the settled type beside it. MakeDecodedAsset makes the
 * asset objects from that data, using the stored type where one form of data serves several asset
 * types.
 */
#include "engine/assets/AssetDecoder.h"

#include "engine/assets/AssetStore.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneObject.h"
#include "engine/render/PngCodec.h"
#include "engine/render/Sprite.h"

namespace Vela::Engine {
namespace {

// The type an entry gives when no other is asked for. Null means that the kind cannot be loaded as
// an asset, which holds for scenes, and TypeMadeFor then refuses it for every request. A new kind
// needs a case here, or it falls through to the null at the end.
const TypeInfo* OwnType(BundleAssetKind kind) {
    switch (kind) {
        case BundleAssetKind::Text:
            return &TypeOf<TextAsset>();
        case BundleAssetKind::Texture:
            return &TypeOf<Texture2D>();
        case BundleAssetKind::Sprite:
            return &TypeOf<Sprite>();
        case BundleAssetKind::AudioClip:
            return &TypeOf<AudioClip>();
        case BundleAssetKind::Material:
            return &TypeOf<Material>();
        case BundleAssetKind::ShaderReference:
            return &TypeOf<Shader>();
        case BundleAssetKind::Mesh:
            return &TypeOf<Mesh>();
        case BundleAssetKind::Font:
            return &TypeOf<FontAsset>();
        case BundleAssetKind::ObjectTemplate:
            return &TypeOf<TemplateAsset>();
        case BundleAssetKind::Manifest:
            return &TypeOf<AssetBundleManifest>();
        case BundleAssetKind::Scene:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

const TypeInfo* TypeMadeFor(BundleAssetKind kind, const TypeInfo* requested) {
    const TypeInfo* own = OwnType(kind);
    if (!own) return nullptr;
    // No request, the own type or one of its bases all give the own type, so asking a sprite entry
    // for a general asset gives the sprite and not its texture.
    if (!requested || own->IsA(*requested)) return own;
    // Texture and sprite entries both hold a picture, so each can serve as the other: a sprite
    // entry asked for as Texture2D gives the texture, and a texture entry asked for as Sprite
    // gives a sprite made over it.
    const bool picture = kind == BundleAssetKind::Texture || kind == BundleAssetKind::Sprite;
    if (picture && requested->IsA(TypeOf<Texture2D>())) return &TypeOf<Texture2D>();
    if (picture && TypeOf<Sprite>().IsA(*requested)) return &TypeOf<Sprite>();
    // A request for a scene object is met with the template asset, so the caller receives the
    // template and not an object of the scene.
    if (kind == BundleAssetKind::ObjectTemplate && requested->IsA(TypeOf<SceneObject>())) return own;
    return nullptr;
}

std::string AssetNameOf(std::string_view entryName) {
    const std::size_t slash = entryName.rfind('/');
    std::string_view file = slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
    // Cuts at the first dot, so "Assets/UI/Main.template.json" gives "Main". Without a dot, find
    // returns npos and the whole file name is kept; a file name that starts with a dot gives an
    // empty name.
    return std::string(file.substr(0, file.find('.')));
}

Result<DecodedAsset> DecodeAsset(const BundleEntry& entry, const TypeInfo& made, std::string bytes,
                                 const std::string& label) {
    DecodedAsset decoded;
    decoded.name = AssetNameOf(entry.name);
    // The type is only carried along here; the switch below goes by the entry's kind, so a picture
    // decodes the same way whether a texture or a sprite is wanted.
    decoded.type = &made;
    auto fail = [&](const std::string& why) {
        return Failure{"asset " + QuotedForLog(entry.name) + " of " + label + ": " + why};
    };
    switch (entry.kind) {
        case BundleAssetKind::Text:
        case BundleAssetKind::Font:
            // Text and font share the plain string form, and MakeDecodedAsset tells them apart by
            // the type.
            decoded.data = std::move(bytes);
            break;
        case BundleAssetKind::ShaderReference:
            // A shader entry's payload is the shader's name, which replaces the name taken from
            // the entry and is cut to 256 bytes. The empty string keeps the data in its text form,
            // so that MakeDecodedAsset takes its text branch.
            decoded.data = std::string();
            decoded.name = bytes.substr(0, 256);
            break;
        case BundleAssetKind::Texture:
        case BundleAssetKind::Sprite: {
            auto pixels = DecodePng(bytes);
            if (!pixels) return fail(pixels.Error());
            decoded.data = std::move(*pixels);
            break;
        }
        case BundleAssetKind::AudioClip: {
            auto sound = AudioClip::ParseWave(bytes);
            if (!sound) return fail(sound.Error());
            decoded.data = std::move(*sound);
            break;
        }
        case BundleAssetKind::Material: {
            auto values = Material::Parse(bytes);
            if (!values) return fail(values.Error());
            decoded.data = std::move(*values);
            break;
        }
        case BundleAssetKind::Mesh: {
            auto mesh = Mesh::Parse(bytes);
            if (!mesh) return fail(mesh.Error());
            decoded.data = std::move(*mesh);
            break;
        }
        case BundleAssetKind::ObjectTemplate: {
            // The bundle's label and the entry's name go along as the template's own label.
            auto parsed = ObjectTemplate::Parse(bytes, label + ": " + entry.name);
            if (!parsed) return fail(parsed.Error());
            decoded.data = std::make_shared<const ObjectTemplate>(std::move(*parsed));
            break;
        }
        case BundleAssetKind::Manifest: {
            auto graph = AssetBundleManifest::Parse(bytes);
            if (!graph) return fail(graph.Error());
            decoded.data = std::move(*graph);
            break;
        }
        case BundleAssetKind::Scene:
            // TypeMadeFor gives no type for scenes, so a lookup through it does not lead here; a
            // direct call gets this failure.
            return fail("a scene loads by name, not as an asset");
    }
    return decoded;
}

// The form of data held picks the branch, and the type is consulted only for text and pictures.
// Parts of `decoded` are moved into the new asset, which is why it is taken by value.
MadeAsset MakeDecodedAsset(DecodedAsset decoded) {
    MadeAsset made;
    std::string& name = decoded.name;
    if (auto* text = std::get_if<std::string>(&decoded.data)) {
        if (decoded.type == &TypeOf<FontAsset>())
            made.asset = MakeAsset<FontAsset>(std::move(*text), std::move(name));
        else if (decoded.type == &TypeOf<Shader>())
            made.asset = MakeAsset<Shader>(std::move(name));
        else
            made.asset = MakeAsset<TextAsset>(std::move(*text), std::move(name));
    } else if (auto* pixels = std::get_if<Bitmap>(&decoded.data)) {
        auto texture = Texture2D::FromBitmap(std::move(*pixels), name);
        // Returns with both handles null when no texture can be made; AssetBundle::TryLoadAsset
        // turns that into an error.
        if (!texture) return made;
        if (decoded.type == &TypeOf<Sprite>()) {
            // The sprite is the asset asked for and the texture under it goes alongside, so that
            // the bundle records both and can destroy both on unload.
            made.alongside = *texture;
            made.asset = Sprite::OfWholeTexture(*texture);
        } else {
            made.asset = *texture;
        }
    } else if (auto* sound = std::get_if<PcmSound>(&decoded.data)) {
        made.asset = MakeAsset<AudioClip>(std::move(*sound), std::move(name));
    } else if (auto* values = std::get_if<MaterialValues>(&decoded.data)) {
        made.asset = MakeAsset<Material>(std::move(*values), std::move(name));
    } else if (auto* mesh = std::get_if<MeshData>(&decoded.data)) {
        made.asset = MakeAsset<Mesh>(std::move(*mesh), std::move(name));
    } else if (auto* asset = std::get_if<std::shared_ptr<const ObjectTemplate>>(&decoded.data)) {
        made.asset = MakeAsset<TemplateAsset>(std::move(*asset), std::move(name));
    } else if (auto* graph = std::get_if<AssetBundleManifest::Graph>(&decoded.data)) {
        made.asset = MakeAsset<AssetBundleManifest>(std::move(*graph), std::move(name));
    }
    return made;
}

}  // namespace Vela::Engine
