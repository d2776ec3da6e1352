#pragma once
// Assets shipped in the installed package's built-in resources folder
// (`Application::BuiltinResourcesPath()`), addressed by a path without extension:
//   "Windows/UIRoot"  -> Windows/UIRoot.template.json (object template)
//   "filesList"       -> filesList.txt (text)
// Loaded templates are cached for the life of the process's current data path.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ObjectTemplate.h"

namespace Vela::Engine {

class BuiltinResources {
public:
    // The template at `path`, or null (error logged) when it is missing or malformed.
    static std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view path);
    // The text at `path`, or nothing when it is missing (no log: callers decide).
    static std::optional<std::string> LoadText(std::string_view path);
    // Registers a template made in code under `path` (tests, tools), for the current data path.
    static void Register(std::string path, std::shared_ptr<const ObjectTemplate> asset);
    static void ClearCache();
    // True for a relative path that stays inside the resources folder.
    static bool IsSafePath(std::string_view path);
};

}  // namespace Vela::Engine
