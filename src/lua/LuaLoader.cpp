/*
 * Turns script names into script text, taken from registered asset bundles or from a folder on
 * disk as AppConst::LuaBundleMode says. FileOfModule maps a module name to a file name, and
 * ReadFile fetches that file. In bundle mode AddBundle has to come first, since ReadFile searches
 * only what is registered by then. Loaders are chained through m_previous, so destroying the
 * current one brings back the one before it.
 */
#include "lua/LuaLoader.h"

#include <algorithm>

#include "assets/ResourceManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/DataAssets.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Qorvn {

using namespace Vela;

namespace {

LuaLoader*& CurrentLoader() {
    static LuaLoader* current = nullptr;
    return current;
}

std::filesystem::path& SourceFolderSetting() {
    static std::filesystem::path folder;
    return folder;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A relative path of plain parts: no root, no "." or "..", no empty part, no backslash or NUL.
bool StaysInside(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The <= lets the loop see the empty part after a trailing slash: for "a/" start becomes 2,
    // equal to the size, the part is empty and the name is refused. "Common/Util.lua" passes as
    // "Common" and "Util.lua".
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

LuaLoader::LuaLoader() : m_previous(CurrentLoader()) { CurrentLoader() = this; }

LuaLoader::~LuaLoader() {
    // Destroy loaders in the reverse order of their creation: each one puts back the pointer it
    // found when it was made.
    if (CurrentLoader() == this) CurrentLoader() = m_previous;
}

LuaLoader* LuaLoader::Current() { return CurrentLoader(); }

void LuaLoader::AddBundle(std::string_view bundleName) {
    if (!AppConst::LuaBundleMode) return;  // scripts come from the source folder
    auto resources = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
    if (!resources) {
        Engine::Log::Error("LuaLoader.AddBundle: no ResourceManager registered");
        return;
    }
    const std::string path = resources->GetAbPathName(bundleName) + std::string(AppConst::ExtName);
    // A bundle that is absent is skipped quietly; one that is present but does not load is logged
    // below.
    if (!Engine::IsFile(path)) return;
    auto bundle = Engine::AssetBundle::LoadFromFile(path);
    if (!bundle) {
        Engine::Log::Error("LuaLoader.AddBundle: " + bundle.Error());
        return;
    }
    m_bundles.emplace_back(Lower(bundleName), *bundle);
}

bool LuaLoader::HasBundle(std::string_view bundleName) const {
    const std::string lower = Lower(bundleName);
    return std::any_of(m_bundles.begin(), m_bundles.end(), [&](const auto& entry) { return entry.first == lower; });
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view fileName) const {
    if (!AppConst::LuaBundleMode) {
        if (!StaysInside(fileName)) {
            Engine::Log::Error("LuaLoader: refused the script name " + Engine::QuotedForLog(fileName) +
                               ": it would leave the source folder");
            return std::nullopt;
        }
        // A missing script is no error here (require tries other searchers); a folder in its place,
        // an unreadable or oversized file is.
        auto text = Engine::ReadFileIfPresent(SourceFolder() / std::string(fileName));
        if (!text) {
            Engine::Log::Error("LuaLoader: " + text.Error());
            return std::nullopt;
        }
        return std::move(*text);
    }
    const Engine::TypeInfo& textType = Engine::TypeOf<Engine::TextAsset>();
    for (const auto& [name, bundle] : m_bundles) {
        if (!bundle) continue;
        auto asset = bundle->TryLoadAsset(fileName, &textType);
        if (!asset) continue;
        // An asset that does not cast to TextAsset does not end the search; the next bundle in
        // order of registration is tried.
        if (auto text = Engine::RefCast<Engine::TextAsset>(*asset)) return text->Text();
    }
    return std::nullopt;
}

std::string LuaLoader::FileOfModule(std::string_view moduleName) {
    std::string file(moduleName);
    // A name with the extension is already a file name and keeps its dots, while "Common.Util"
    // becomes "Common/Util.lua". The size test leaves out a bare ".lua", which turns into
    // "/lua.lua".
    if (file.size() > 4 && file.ends_with(".lua")) return file;
    std::replace(file.begin(), file.end(), '.', '/');
    return file + ".lua";
}

void LuaLoader::SetSourceFolder(std::filesystem::path folder) { SourceFolderSetting() = std::move(folder); }

std::filesystem::path LuaLoader::SourceFolder() {
    // An empty path means not set, so SetSourceFolder with an empty path restores the default.
    if (!SourceFolderSetting().empty()) return SourceFolderSetting();
    return AppConst::FrameworkRoot() / "Lua";
}

}  // namespace Qorvn
