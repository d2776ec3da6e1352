#pragma once
// Assets shipped in the installed package's built-in resources folder, read through the engine's
// asset sources and addressed by a path without extension:
//   "Windows/UIRoot"  -> Windows/UIRoot.template.json (object template)
//   "filesList"       -> filesList.txt (text)
// Parsed templates are cached by the engine's asset store.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ObjectTemplate.h"

namespace Vela::Engine {

class BuiltinResources {
public:
    // The template at `path`; null when it is missing, null with an error logged when it is broken.
    static std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view path);
    // The text at `path`, or nothing when it is missing (no log: callers decide).
    static std::optional<std::string> LoadText(std::string_view path);
    // Registers a template made in code under `path` (tests, tools).
    static void Register(std::string path, std::shared_ptr<const ObjectTemplate> asset);
    static void ClearCache();
};

}  // namespace Vela::Engine
