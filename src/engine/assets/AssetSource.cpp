/*
 * Serves files from a folder whose root comes from a callback, so a folder that moved is picked up
 * at the next call. Exists and Read each check the relative path before joining it to the root.
 */
#include "engine/assets/AssetSource.h"

#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"

namespace Vela::Engine {

FolderSource::FolderSource(std::string label, std::function<std::filesystem::path()> root)
    : m_label(std::move(label)), m_root(std::move(root)) {}

std::shared_ptr<const AssetSource> FolderSource::PackageResources() {
    return std::make_shared<FolderSource>("package resources", [] { return Application::BuiltinResourcesPath(); });
}

std::shared_ptr<const AssetSource> FolderSource::Sandbox() {
    return std::make_shared<FolderSource>("sandbox", [] { return Application::SandboxPath(); });
}

std::string FolderSource::Describe() const { return m_label + " " + m_root().string(); }

bool FolderSource::Exists(std::string_view path) const {
    if (!IsSafeRelativePath(path, PathForm::Canonical)) return false;
    std::error_code ec;
    // The error_code overload makes a missing folder or a denied lookup count as not existing
    // instead of throwing.
    return std::filesystem::is_regular_file(m_root() / std::filesystem::path(path), ec);
}

Result<std::string> FolderSource::Read(std::string_view path) const {
    // Checked here as well, because Read can be called without Exists.
    if (!IsSafeRelativePath(path, PathForm::Canonical))
        return Failure{"asset path " + QuotedForLog(path) + " is not a relative path inside its folder"};
    const std::filesystem::path file = m_root() / std::filesystem::path(path);
    return ReadFile(file);
}

}  // namespace Vela::Engine
