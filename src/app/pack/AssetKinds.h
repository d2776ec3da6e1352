#pragma once
// What a source file is, by its name, and the checks its bytes must pass before it is released:
// a JSON asset must parse, a PNG must decode, a WAV must be a RIFF wave file. A file that fails
// is refused with a message naming it; nothing broken reaches a release.

#include <set>
#include <string>
#include <string_view>

#include "engine/assets/BundleFile.h"
#include "engine/core/Result.h"

namespace Vela::App::Pack {

// ".template.json" object template, ".scene.json" scene, ".mat.json" material, ".mesh.json" mesh,
// ".png" texture, ".wav" audio clip, ".ttf"/".otf" font, ".shader" shader reference; anything
// else text. Extensions are compared without regard to case.
Engine::BundleAssetKind AssetKindOf(std::string_view path);

// Templates, scenes, materials and meshes: the kinds stored as JSON.
bool IsJsonKind(Engine::BundleAssetKind kind);

// Checks `bytes` of the file at source path `path` for its kind. For a JSON kind, `strings`
// (when given) receives every string value of the document: the candidates for dependencies.
Engine::Status CheckAsset(std::string_view path, Engine::BundleAssetKind kind, std::string_view bytes,
                          std::set<std::string>* strings = nullptr);

// The key of an asset in resPath.txt: the lower-cased source path with its file name cut at the
// first "." ("Assets/Resources/Windows/UIRoot.template.json" -> "assets/resources/windows/uiroot").
std::string AssetPathOf(std::string_view path);
// The asset's name: its file name cut at the first "." ("UIRoot").
std::string AssetNameOf(std::string_view path);

// ASCII lower case; other bytes (UTF-8 included) unchanged.
std::string LowerAscii(std::string_view text);

}  // namespace Vela::App::Pack
