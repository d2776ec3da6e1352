#pragma once
// Turns an entry of a bundle into an asset object in two steps: `DecodeAsset` parses the payload
// (any thread: workers do it for asynchronous loads) and `MakeDecodedAsset` makes the object on
// the main thread.
//
// Which object an entry makes depends on what is asked for: nothing (or the root types) gives the
// entry's own type; a texture entry also makes a sprite of the whole picture; an object template
// entry is what a request for a scene object gets (the template to instantiate). Scenes are not
// loaded as assets: they load by name through the scene manager.

#include <memory>
#include <string>
#include <variant>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Vela::Engine {

struct DecodedAsset {
    std::string name;
    const TypeInfo* type = nullptr;  // what MakeDecodedAsset makes
    std::variant<std::monostate, std::string, Bitmap, PcmSound, MaterialValues, MeshData,
                 std::shared_ptr<const ObjectTemplate>, AssetBundleManifest::Graph>
        data;
};

// The type an entry of `kind` makes when `requested` is asked for (null: anything); null when it
// cannot make one.
const TypeInfo* TypeMadeFor(BundleAssetKind kind, const TypeInfo* requested);

// The asset name of an entry: its file name cut at the first "." ("Assets/UI/Main.template.json" -> "Main").
std::string AssetNameOf(std::string_view entryName);

Result<DecodedAsset> DecodeAsset(const BundleEntry& entry, const TypeInfo& made, std::string bytes,
                                 const std::string& label);

struct MadeAsset {
    Ref<Asset> asset;
    Ref<Asset> alongside;  // the texture under a sprite made from a texture entry
};
MadeAsset MakeDecodedAsset(DecodedAsset decoded);

}  // namespace Vela::Engine
