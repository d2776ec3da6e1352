#pragma once
// Where asset files come from: a folder of the installed package, the sandbox, and later the
// bundles. Paths are relative ("scenes/ResUpdate.scene.json") and checked before any file is
// opened. Reads run on worker threads as well as on the main thread, so sources are thread-safe.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Vela::Engine {

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // What the source is, for messages and cache keys ("package resources /opt/game/resources").
    virtual std::string Describe() const = 0;
    virtual bool Exists(std::string_view path) const = 0;
    // The file's bytes; a failure names the file and the reason.
    virtual Result<std::string> Read(std::string_view path) const = 0;
};

// A folder on disk. The root is asked for at every read, so a source can follow a setting that
// changes (the application's data path).
class FolderSource final : public AssetSource {
public:
    FolderSource(std::string label, std::function<std::filesystem::path()> root);

    // The installed package's built-in resources (`Application::BuiltinResourcesPath()`).
    static std::shared_ptr<const AssetSource> PackageResources();
    // The application's sandbox (`Application::SandboxPath()`), where downloaded files land.
    static std::shared_ptr<const AssetSource> Sandbox();

    std::string Describe() const override;
    bool Exists(std::string_view path) const override;
    Result<std::string> Read(std::string_view path) const override;

private:
    std::string m_label;
    std::function<std::filesystem::path()> m_root;
};

}  // namespace Vela::Engine
