/*
 * Gives access to built-in templates and texts by paths without extension, on top of the engine's
 * AssetStore. The helpers add the extension, and the store then searches its registered templates
 * and sources, so an added source can shadow a packaged file.
 */
#include "engine/assets/BuiltinResources.h"

#include "engine/assets/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/SafePath.h"

namespace Vela::Engine {
namespace {
// "ui/Main" becomes "ui/Main.template.json"; LoadTemplate and Register must both use it, or a
// registered template would not be found.
std::string TemplatePath(std::string_view path) { return std::string(path) + ".template.json"; }
}  // namespace

std::shared_ptr<const ObjectTemplate> BuiltinResources::LoadTemplate(std::string_view path) {
    if (!IsSafeRelativePath(path, PathForm::Canonical)) {
        Log::Error("built-in resource path is not valid: " + QuotedForLog(path));
        return nullptr;
    }
    AssetStore& assets = Engine::Instance().Assets();
    // A missing template is the caller's to report; a broken one is logged here.
    if (!assets.Exists(TemplatePath(path))) return nullptr;
    auto asset = assets.LoadTemplate(TemplatePath(path));
    if (!asset) {
        Log::Error(asset.Error());
        return nullptr;
    }
    return *asset;
}

std::optional<std::string> BuiltinResources::LoadText(std::string_view path) {
    if (!IsSafeRelativePath(path, PathForm::Canonical)) return std::nullopt;
    auto text = Engine::Instance().Assets().Read(std::string(path) + ".txt");
    // A missing file and an unreadable one look the same to the caller, and neither is logged.
    if (!text) return std::nullopt;
    return std::move(*text);
}

void BuiltinResources::Register(std::string path, std::shared_ptr<const ObjectTemplate> asset) {
    Engine::Instance().Assets().RegisterTemplate(TemplatePath(path), std::move(asset));
}

// Drops registered templates along with the parsed ones, so they must be registered again
// afterwards.
void BuiltinResources::ClearCache() { Engine::Instance().Assets().ClearCache(); }

}  // namespace Vela::Engine
