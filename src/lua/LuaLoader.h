#pragma once
// Finds the scripts' files: in the bundles registered with `AddBundle` (the script bundle "lua"),
// or, with `AppConst::LuaBundleMode` false, in a source folder on disk. `require("a.b")` and
// `require("a/b")` both name "a/b.lua". The loader made last is the current one; the Lua state's
// `require` asks it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace Vela::Engine {
class AssetBundle;
}

namespace Qorvn {

class LuaLoader {
public:
    LuaLoader();
    ~LuaLoader();
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;

    static LuaLoader* Current();

    // Registers the sandbox bundle GetAbPathName(bundleName) + ".corvel3d" under the lower-cased
    // name, when that file exists.
    void AddBundle(std::string_view bundleName);
    bool HasBundle(std::string_view bundleName) const;

    // The text of a script file ("Client.lua", "Common/Util.lua"); nothing when no registered
    // bundle (or the source folder) holds it, or the name would leave the source folder.
    std::optional<std::string> ReadFile(std::string_view fileName) const;
    // The file a module name names: "a.b" -> "a/b.lua".
    static std::string FileOfModule(std::string_view moduleName);

    // Where scripts load from when `AppConst::LuaBundleMode` is false; default: the data folder's
    // "Lua" (the game source's Lua folder during development).
    static void SetSourceFolder(std::filesystem::path folder);
    static std::filesystem::path SourceFolder();

private:
    std::vector<std::pair<std::string, Vela::Engine::Ref<Vela::Engine::AssetBundle>>> m_bundles;
    LuaLoader* m_previous = nullptr;
};

}  // namespace Qorvn
