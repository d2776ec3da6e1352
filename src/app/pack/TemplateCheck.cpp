/*
 * Parses a template or scene with the engine's reader, then looks up the asset paths in its
 * component fields among the paths the release can load. CheckObjectAsset goes through nodes,
 * components and fields, with ForEachAssetPath unfolding lists, and stops at the first field with
 * an unknown asset. HoldsComponent asks a parsed scene for a component type and relies on the type
 * registry being filled beforehand.
 */
#include "app/pack/TemplateCheck.h"

#include <variant>

#include "engine/core/FieldValue.h"
#include "engine/core/LogText.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::App::Pack {
namespace {

std::string Quoted(std::string_view text) { return Engine::QuotedForLog(text, 400); }

// Every asset path in `value`, lists included.
template <class Visit>
void ForEachAssetPath(const Engine::FieldValue& value, const Visit& visit) {
    // An empty path is a field with no asset set and is passed over. Values that are neither an
    // asset nor a list end the recursion.
    if (const auto* asset = value.As<Engine::AssetPath>()) {
        if (!asset->path.empty()) visit(asset->path);
    } else if (const auto* list = value.As<Engine::FieldList>()) {
        for (const Engine::FieldValue& item : *list) ForEachAssetPath(item, visit);
    }
}

}  // namespace

Engine::Result<Engine::ObjectTemplate> CheckObjectAsset(std::string_view path, std::string_view bytes,
                                                        const LoadablePaths& loadable) {
    auto parsed = Engine::ObjectTemplate::Parse(bytes, Quoted(path));
    if (!parsed) return parsed;
    const auto& nodes = parsed->Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const auto& component : nodes[i].components) {
            for (const auto& [field, value] : component.fields) {
                // The visitor cannot stop ForEachAssetPath, so the first error is kept here and
                // the later assets of the same field are skipped.
                std::string error;
                ForEachAssetPath(value, [&](const std::string& asset) {
                    // A loose file gets the packer's warning about strings naming loose files.
                    if (!error.empty() || loadable.bundled.contains(asset) || loadable.builtin.contains(asset) ||
                        loadable.loose.contains(asset))
                        return;
                    error = Quoted(path) + ": " + Engine::EscapeForLog(parsed->NodePath(static_cast<int>(i)), 300) +
                            " " + component.type->name + "." + field->name + ": the asset " + Quoted(asset) +
                            " is in no bundle and no built-in resource of the release";
                });
                if (!error.empty()) return Engine::Failure{error};
            }
        }
    }
    return parsed;
}

bool HoldsComponent(const Engine::ObjectTemplate& scene, std::string_view typeName) {
    const Engine::TypeInfo* wanted = Engine::TypeRegistry::Instance().Find(typeName);
    // An unregistered name gives the same answer as a scene without the component.
    if (!wanted) return false;
    for (const auto& node : scene.Nodes())
        for (const auto& component : node.components)
            if (component.type && component.type->IsA(*wanted)) return true;
    return false;
}

}  // namespace Vela::App::Pack
