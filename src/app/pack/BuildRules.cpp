/*
 * Decides where each source file goes in a release: into a bundle, beside the bundles as a loose
 * file, among the built-in ones, or nowhere. Load reads the rules file and hands its text to
 * Parse, which refuses the whole file at the first mistake, so a BuildRules holds only checked
 * rules. Place then takes the first rule that matches a path, and falls back on DefaultPlacement
 * when none does or when the rule names no placement. A BuildRules without rules is valid and
 * sends each path to the defaults.
 */
#include "app/pack/BuildRules.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/pack/AssetKinds.h"
#include "app/pack/GlobPattern.h"
#include "app/pack/SourceTree.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"

namespace Vela::App::Pack {
namespace {

using nlohmann::json;

std::string Quoted(std::string_view text) {
    return Engine::QuotedForLog(text, 400);
}

// Empty for a path without "/", which DefaultPlacement takes as a file at the source root.
std::string ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// A bundle key named by a rule: lower case, a safe relative path of list-safe parts, none hidden.
Engine::Result<std::string> BundleKey(const std::string& name) {
    // The errors here are ends of sentences: Parse puts the rule's number and the quoted bundle
    // name before them.
    if (name.empty()) return Engine::Failure{"is empty: give the bundle a name"};
    std::string key = name;
    // The extension may be written or left out; both spellings give the same key.
    if (!key.ends_with(kBundleExtension)) key += kBundleExtension;
    if (LowerAscii(key) != key) return Engine::Failure{"is not lower case (bundle keys are)"};
    if (!Engine::IsSafeRelativePath(key, Engine::PathForm::Canonical))
        return Engine::Failure{"is not a relative path inside the release"};
    // Checks the key part by part. At the last part find returns npos, which min turns into the
    // key's length, so start ends one past it and the loop stops.
    for (std::size_t start = 0; start <= key.size();) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        const std::string part = key.substr(start, end - start);
        if (!IsListSafeName(part))
            return Engine::Failure{"holds a character that release lists cannot carry"};
        // A name such as "ui/" becomes a folder plus the bare extension. This test has to precede
        // the one for a leading ".", which would also catch it but give a less fitting reason.
        if (part == kBundleExtension)
            return Engine::Failure{"names no bundle: nothing stands before \".corvel3d\""};
        // The source walk leaves such names out as editor files; a release path made of one would
        // be a hidden file that a listing of the release does not show.
        if (part.starts_with('.'))
            return Engine::Failure{"has a part starting with \".\", which would make a hidden release file"};
        start = end + 1;
    }
    return key;
}

// Follows the parse and keeps the first key that an object repeats: the parser keeps only the
// last value, so a rule with "match" twice would silently lose one of its patterns.
class RepeatedKeys {
public:
    // Called by the JSON parser for each step of the document. It always returns true, because
    // false would drop the value from the result.
    bool Event(int, json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // Counted before the push, while the enclosing array is still the innermost open
                // container.
                CountItem();
                m_open.push_back({event == json::parse_event_t::object_start, {}, {}, 0});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                m_open.pop_back();
                break;
            case json::parse_event_t::key:
                Key(parsed.get<std::string>());
                break;
            case json::parse_event_t::value:
                CountItem();
                break;
        }
        return true;
    }

    // Empty when no object repeated a key; else what to say, after the file's label.
    const std::string& Found() const { return m_found; }

private:
    // One entry for each object or array the parser is inside of, the outermost first. Keys are
    // remembered per object, so two rules may both have a "match".
    struct Open {
        bool object;
        std::set<std::string> keys;
        std::string lastKey;
        std::size_t items;  // of an array, so far
    };

    void CountItem() {
        // Members of an object are not counted, and the root value has no container to count it.
        if (!m_open.empty() && !m_open.back().object) ++m_open.back().items;
    }

    void Key(std::string key) {
        Open& object = m_open.back();
        // Set before the duplicate test, so that the root's lastKey names the member being read
        // even when it is the repeated one.
        object.lastKey = key;
        // insert reports false for a key already there. Only the first repeat is kept; later ones
        // leave the message unchanged.
        if (object.keys.insert(key).second || !m_found.empty()) return;
        // Inside the rules: the root object, its "rules" array, a rule and whatever it holds.
        const bool inRule = m_open.size() >= 3 && m_open[0].object && m_open[0].lastKey == "rules" &&
                            !m_open[1].object && m_open[2].object;
        // The rule being read is already counted, so the number starts at 1: a repeat in the
        // second rule says "rule 2", the same numbering Parse uses.
        m_found = (inRule ? "rule " + std::to_string(m_open[1].items) + ": " : std::string()) + "the key " +
                  Quoted(key) + " appears twice in one object; give each key once";
    }

    std::vector<Open> m_open;
    std::string m_found;
};

}  // namespace

// Checks from the outside in: syntax, repeated keys, the root object, then each rule. The label
// stands before each error so that the message names its file.
Engine::Result<BuildRules> BuildRules::Parse(std::string_view text, std::string_view label) {
    const std::string where = std::string(label) + ": ";
    json document;
    RepeatedKeys repeated;
    try {
        document = json::parse(text, [&repeated](int depth, json::parse_event_t event, json& parsed) {
            return repeated.Event(depth, event, parsed);
        });
    } catch (const json::exception& e) {
        return Engine::Failure{where + "not valid JSON: " + Engine::EscapeForLog(e.what())};
    }
    // Has to be asked of the listener, since the finished document no longer shows that a key was
    // repeated.
    if (!repeated.Found().empty()) return Engine::Failure{where + repeated.Found()};
    if (!document.is_object()) return Engine::Failure{where + "expected an object with \"rules\""};
    for (const auto& [key, value] : document.items())
        if (key != "rules")
            return Engine::Failure{where + "unknown key " + Quoted(key) + " (expected \"rules\")"};
    BuildRules rules;
    // An object without "rules" is accepted and equals an empty list.
    if (!document.contains("rules")) return rules;
    const json& list = document["rules"];
    if (!list.is_array()) return Engine::Failure{where + "\"rules\" must be an array"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "rule " + std::to_string(i + 1) + ": ";
        const json& item = list[i];
        if (!item.is_object()) return Engine::Failure{at + "expected an object"};
        Rule rule;
        // Counts the keys that choose a placement. rule.kind alone could not show a conflict, as a
        // later key overwrites an earlier one.
        int placements = 0;
        for (const auto& [key, value] : item.items()) {
            if (key == "match") {
                if (!value.is_string() || value.get<std::string>().empty())
                    return Engine::Failure{at + "\"match\" must be a pattern (a non-empty string)"};
                rule.match = value.get<std::string>();
            } else if (key == "bundle") {
                if (!value.is_string()) return Engine::Failure{at + "\"bundle\" must be a string"};
                auto bundle = BundleKey(value.get<std::string>());
                if (!bundle)
                    return Engine::Failure{at + "the bundle " + Quoted(value.get<std::string>()) + " " +
                                           bundle.Error()};
                rule.kind = PlacementKind::Bundle;
                rule.bundle = *bundle;
                ++placements;
            } else if (key == "loose" || key == "exclude") {
                // Only true is taken, so "exclude": false is an error and not a rule without
                // effect.
                if (value != true) return Engine::Failure{at + "\"" + key + "\" takes only true"};
                rule.kind = key == "loose" ? PlacementKind::Loose : PlacementKind::Excluded;
                ++placements;
            } else if (key == "lowerCase" || key == "base") {
                if (!value.is_boolean()) return Engine::Failure{at + "\"" + key + "\" must be true or false"};
                (key == "base" ? rule.base : rule.lowerCase) = value.get<bool>();
            } else {
                return Engine::Failure{at + "unknown key " + Quoted(key) +
                                       " (expected match, bundle, loose, lowerCase, exclude, base)"};
            }
        }
        // The tests from here on concern several keys at once, so they wait until the whole rule
        // has been read.
        if (rule.match.empty()) return Engine::Failure{at + "\"match\" is missing"};
        if (placements > 1)
            return Engine::Failure{at + "give at most one of \"bundle\", \"loose\" and \"exclude\""};
        // A rule with no placement has no kind, which also differs from Loose, so "lowerCase":
        // true on its own is refused. A false value passes anywhere.
        if (rule.lowerCase && rule.kind != PlacementKind::Loose)
            return Engine::Failure{at + "\"lowerCase\" goes with \"loose\" only"};
        rules.m_rules.push_back(std::move(rule));
    }
    return rules;
}

Engine::Result<BuildRules> BuildRules::Load(const std::filesystem::path& source) {
    const std::filesystem::path file = source / kBuildFileName;
    auto text = Engine::ReadFileIfPresent(file, 1u << 20);
    if (!text) return Engine::Failure{text.Error()};
    // Two layers: a read that failed was returned above, while an absent file is normal and gives
    // no rules.
    if (!*text) return BuildRules{};
    return Parse(**text, std::string(kBuildFileName));
}

Engine::Result<Placement> BuildRules::Place(std::string_view path) const {
    // The first match ends the search, so a narrow pattern must stand before a wider one that
    // covers the same file.
    for (const Rule& rule : m_rules) {
        if (!GlobMatches(rule.match, path)) continue;
        Placement placement;
        // A rule with only "match" and "base" changes the base mark and leaves the placement to
        // the defaults. Their refusal of a file at the source root therefore still applies.
        if (!rule.kind) {
            auto fallback = DefaultPlacement(path);
            if (!fallback) return fallback;
            placement = std::move(*fallback);
        } else if (*rule.kind == PlacementKind::Bundle) {
            placement.target = rule.bundle;
            // The script bundle names its entries from below "Lua/", as the defaults do:
            // "Lua/ui/main.lua" becomes "ui/main.lua". In another bundle the entry keeps the full
            // path.
            const bool script = rule.bundle == kScriptBundle && path.starts_with("Lua/");
            placement.entryName = std::string(script ? path.substr(4) : path);
        } else {
            placement.kind = *rule.kind;
            // An excluded file gets no target.
            if (placement.kind == PlacementKind::Loose)
                placement.target = rule.lowerCase ? LowerAscii(path) : std::string(path);
        }
        // Set for each kind of placement, the defaults' included, so a matching rule without
        // "base" gives the rule's own default value.
        placement.base = rule.base;
        return placement;
    }
    return DefaultPlacement(path);
}

Engine::Result<Placement> BuildRules::DefaultPlacement(std::string_view path) {
    Placement placement;
    placement.byDefault = true;
    // The folder tests respect case, while the endings are compared in lower case. The first
    // branch that fits wins, so a scene under "config/" stays a loose file.
    if (path.starts_with("Lua/")) {
        placement.target = std::string(kScriptBundle);
        placement.entryName = std::string(path.substr(4));
    } else if (path.starts_with("Builtin/")) {
        placement.kind = PlacementKind::Builtin;
        placement.target = std::string(path.substr(8));
    } else if (path.starts_with("Assets/art/ui/img/") && LowerAscii(path).ends_with(".png")) {
        placement.kind = PlacementKind::Loose;
        // "Assets/art/ui/img/Shop/Icon.PNG" is released as "assets/art/ui/img/shop/icon.png".
        // Files of other types in that folder go on to the branches below.
        placement.target = LowerAscii(path);
    } else if (path.starts_with("config/")) {
        placement.kind = PlacementKind::Loose;
        placement.target = std::string(path);
    } else if (LowerAscii(path).ends_with(".scene.json")) {
        // Each scene gets a bundle of its own, named after the file:
        // "Assets/Levels/Town.scene.json" goes to "assets/levels/town" plus the extension. The
        // test must come before the folder case, which would put it together with its neighbours.
        placement.target = AssetPathOf(path) + std::string(kBundleExtension);
        placement.entryName = std::string(path);
    } else {
        const std::string folder = ParentOf(path);
        if (folder.empty())
            return Engine::Failure{
                "the file " + Quoted(path) +
                " lies at the source root, where no bundle takes it; move it into a folder, or "
                "give it a rule in bundles.json (\"exclude\": true to leave it out)"};
        // Files directly in one folder share a bundle, and a subfolder has its own. The target is
        // lowered, but the entry keeps the path as written.
        placement.target = LowerAscii(folder) + std::string(kBundleExtension);
        placement.entryName = std::string(path);
    }
    return placement;
}

}  // namespace Vela::App::Pack
