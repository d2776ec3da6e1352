#pragma once
// Where each source file goes in a release: the rules of the source folder's bundles.json, tried
// in order (the first whose pattern matches decides), over the defaults (docs/packing.md):
//
//   Lua/**                        the script bundle "lua.corvel3d", entries named relative to Lua/
//   Builtin/**                    the package's built-in resources folder, not a release file
//   Assets/art/ui/img/**.png      loose files at their lower-cased path
//   config/**                     loose files at their path
//   *.scene.json                  a bundle of its own: the lower-cased path without extensions
//   anything else                 the bundle of its folder: the lower-cased folder path
//
// bundles.json:
//   {"rules": [{"match": "Assets/art/ui/common/**", "bundle": "assets/art/ui/common", "base": true},
//              {"match": "config/**", "base": true},
//              {"match": "Docs/**", "exclude": true}]}
// A rule has "match" and at most one of "bundle" (a lower-case key, ".corvel3d" optional, no part
// starting with "."), "loose" (true; "lowerCase": true writes the path lower-cased) and "exclude"
// (true); without one the file goes where the defaults put it. "base": true marks the files for the
// base subset. A key repeated in any object of the file is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Pack {

inline constexpr std::string_view kBundleExtension = ".corvel3d";
inline constexpr std::string_view kScriptBundle = "lua.corvel3d";
inline constexpr std::string_view kBuildFileName = "bundles.json";

enum class PlacementKind { Bundle, Loose, Builtin, Excluded };

struct Placement {
    PlacementKind kind = PlacementKind::Bundle;
    // Bundle: the bundle key ("assets/resources/windows.corvel3d"); Loose: the release path;
    // Builtin: the path in the built-in resources folder.
    std::string target;
    // Bundle: the entry's name in the bundle.
    std::string entryName;
    bool base = false;
    // Put where the defaults put it (no rule matched, or the rule only marks it), not by a rule.
    bool byDefault = false;
};

class BuildRules {
public:
    // The rules of bundles.json text; `label` names the file in messages.
    static Engine::Result<BuildRules> Parse(std::string_view json, std::string_view label);
    // The rules of `source`/bundles.json, or the defaults alone when there is none.
    static Engine::Result<BuildRules> Load(const std::filesystem::path& source);

    // Where the file at source path `path` goes. Fails for a file that no rule and no default
    // places (a file at the source root).
    Engine::Result<Placement> Place(std::string_view path) const;

private:
    struct Rule {
        std::string match;
        std::optional<PlacementKind> kind;  // nothing: the defaults decide
        std::string bundle;                 // the key, for kind Bundle
        bool lowerCase = false;             // for kind Loose
        bool base = false;
    };
    static Engine::Result<Placement> DefaultPlacement(std::string_view path);

    std::vector<Rule> m_rules;
};

}  // namespace Vela::App::Pack
