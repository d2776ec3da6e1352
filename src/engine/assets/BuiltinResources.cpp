#include "engine/assets/BuiltinResources.h"

#include <filesystem>
#include <map>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine {
namespace {
struct TemplateCache {
    std::filesystem::path root;  // the resources folder the entries were read from
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> entries;
};

// The templates of the current resources folder; a new data path starts an empty cache.
// Main thread only, like every asset load.
std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>>& Cache() {
    static TemplateCache cache;
    if (std::filesystem::path root = Application::BuiltinResourcesPath(); root != cache.root) {
        cache.entries.clear();
        cache.root = std::move(root);
    }
    return cache.entries;
}
}  // namespace

bool BuiltinResources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

std::shared_ptr<const ObjectTemplate> BuiltinResources::LoadTemplate(std::string_view path) {
    auto& cache = Cache();
    if (auto found = cache.find(path); found != cache.end()) return found->second;
    if (!IsSafePath(path)) {
        Log::Error("built-in resource path is not valid: " + std::string(path));
        return nullptr;
    }
    const auto file = Application::BuiltinResourcesPath() / (std::string(path) + ".template.json");
    auto text = ReadFile(file);
    if (!text) return nullptr;
    std::string error;
    auto parsed = ObjectTemplate::Parse(*text, file.string(), error);
    if (!parsed) {
        Log::Error(error);
        return nullptr;
    }
    auto asset = std::make_shared<const ObjectTemplate>(std::move(*parsed));
    cache.emplace(std::string(path), asset);
    return asset;
}

std::optional<std::string> BuiltinResources::LoadText(std::string_view path) {
    if (!IsSafePath(path)) return std::nullopt;
    auto text = ReadFile(Application::BuiltinResourcesPath() / (std::string(path) + ".txt"));
    return text ? std::optional(std::move(*text)) : std::nullopt;
}

void BuiltinResources::Register(std::string path, std::shared_ptr<const ObjectTemplate> asset) {
    Cache()[std::move(path)] = std::move(asset);
}

void BuiltinResources::ClearCache() { Cache().clear(); }

}  // namespace Vela::Engine
