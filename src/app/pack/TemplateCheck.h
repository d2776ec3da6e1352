#pragma once
// Templates and scenes read the way the client will read them: through the engine's template
// reader and the type registry the client registers (frozen before a pack starts), so a
// misspelled component type, an unknown field, a value of the wrong kind or a reference to an
// object the file does not hold fails the pack instead of the client. Asset fields (a sprite, a
// texture, a mesh) must name an asset the client can load: a file in one of the release's bundles
// or a built-in resource.

#include <set>
#include <string>
#include <string_view>

#include "engine/core/ObjectTemplate.h"
#include "engine/core/Result.h"

namespace Vela::App::Pack {

// The asset paths the client can load from the release.
struct LoadablePaths {
    std::set<std::string, std::less<>> bundled;  // source paths of the files in bundles
    std::set<std::string, std::less<>> builtin;  // built-in resources, relative to Builtin/
    std::set<std::string, std::less<>> loose;    // release paths of loose files (no asset source)
};

// Parses the template or scene at source path `path`. An error names the file, the object path
// and the field. An asset field naming a loose file passes (the packer warns about every string
// that names one); one naming nothing the release holds is an error.
Engine::Result<Engine::ObjectTemplate> CheckObjectAsset(std::string_view path, std::string_view bytes,
                                                        const LoadablePaths& loadable);

// Where a built-in resource lies in the source.
inline constexpr std::string_view kBuiltinFolder = "Builtin/";
// The update scene of the client: loaded by name from the built-in resources before any bundle,
// and it must hold the update window.
inline constexpr std::string_view kUpdateSceneFile = "scenes/ResUpdate.scene.json";
inline constexpr std::string_view kUpdateWindowType = "WinResCheck";

// True when one of the objects of `scene` carries a component of type `typeName` (or derived).
bool HoldsComponent(const Engine::ObjectTemplate& scene, std::string_view typeName);

}  // namespace Vela::App::Pack
