// Where files go: the glob patterns, the defaults, the rules of bundles.json over them, and the
// kinds and resPath.txt names taken from file names.

#include <gmock/gmock.h>

#include "app/pack/AssetKinds.h"
#include "app/pack/BuildRules.h"
#include "app/pack/GlobPattern.h"

namespace Vela::App::Pack {
namespace {

using ::testing::HasSubstr;

// Checks the steps that turn a source path into a place in the release: glob matching, default
// placement, rules read from JSON, and the asset kind and name taken from the file name. Several
// tests are tables walked by one loop, whose failure messages carry the row's input. Place and
// Parse give back either a value or an error text, and both sides are checked. The tests share no
// state and can run in any order.
TEST(GlobPatternTest, MatchesWholePathsPartByPart) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"config/**", "config/notice.txt", true},
        {"config/**", "config/a/b.txt", true},
        {"config/**", "configs/a.txt", false},
        {"Assets/*.png", "Assets/a.png", true},
        {"Assets/*.png", "Assets/ui/a.png", false},
        {"Assets/**/ui/*.png", "Assets/ui/a.png", true},
        {"Assets/**/ui/*.png", "Assets/x/y/ui/a.png", true},
        {"Assets/**/ui/*.png", "Assets/x/ui/sub/a.png", false},
        {"**.scene.json", "A/B/Town.scene.json", true},
        {"icon_0?.png", "icon_01.png", true},
        {"icon_0?.png", "icon_0/.png", false},
        {"Lua/**", "lua/Main.lua", false},
        {"a", "ab", false},
        {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(BuildRulesTest, DefaultsPlaceEachKindOfFile) {
    const BuildRules rules;
    struct Case {
        const char* path;
        PlacementKind kind;
        const char* target;
        const char* entry;
    };
    // By default the text and template files here go into a bundle named after their folder in
    // lower case, but a scene gets a bundle of its own: Town.scene.json lands in town.corvel3d.
    // Entry names keep their case, and the Lua/ prefix is dropped from them. The loose image is
    // lowered in case, while the file under config keeps its own.
    const Case cases[] = {
        {"Lua/Client.lua", PlacementKind::Bundle, "lua.corvel3d", "Client.lua"},
        {"Lua/Common/Util.lua", PlacementKind::Bundle, "lua.corvel3d", "Common/Util.lua"},
        {"Builtin/scenes/Boot.scene.json", PlacementKind::Builtin, "scenes/Boot.scene.json", ""},
        {"Assets/art/ui/img/Icon_01.PNG", PlacementKind::Loose, "assets/art/ui/img/icon_01.png", ""},
        {"Assets/art/ui/img/readme.txt", PlacementKind::Bundle, "assets/art/ui/img.corvel3d",
         "Assets/art/ui/img/readme.txt"},
        {"config/Notice.txt", PlacementKind::Loose, "config/Notice.txt", ""},
        {"Assets/Res/Environments/Level/Town.scene.json", PlacementKind::Bundle,
         "assets/res/environments/level/town.corvel3d", "Assets/Res/Environments/Level/Town.scene.json"},
        {"Assets/Resources/Windows/UIRoot.template.json", PlacementKind::Bundle,
         "assets/resources/windows.corvel3d", "Assets/Resources/Windows/UIRoot.template.json"},
    };
    for (const Case& c : cases) {
        auto placement = rules.Place(c.path);
        // Stops the test on an error, since the lines below read the value.
        ASSERT_TRUE(placement) << c.path << ": " << placement.Error();
        EXPECT_EQ(placement->kind, c.kind) << c.path;
        EXPECT_EQ(placement->target, c.target) << c.path;
        EXPECT_EQ(placement->entryName, c.entry) << c.path;
        EXPECT_FALSE(placement->base) << c.path;
        EXPECT_TRUE(placement->byDefault) << c.path;
    }
    // There is no default for a file outside any folder: Place returns an error.
    auto atRoot = rules.Place("readme.txt");
    ASSERT_FALSE(atRoot);
    EXPECT_THAT(atRoot.Error(), HasSubstr("\"readme.txt\" lies at the source root"));
}

TEST(BuildRulesTest, TheFirstMatchingRuleDecidesAndARuleWithoutPlacementKeepsTheDefault) {
    // Order matters: Assets/UI/Shared/a.png matches the first two rules, and with those swapped it
    // would go to ui/all.corvel3d. The second rule names its bundle without the extension, which
    // the resulting target has.
    auto rules = BuildRules::Parse(R"({"rules": [
        {"match": "Assets/UI/Shared/**", "bundle": "ui/shared.corvel3d", "base": true},
        {"match": "Assets/UI/**", "bundle": "ui/all"},
        {"match": "Lua/**", "base": true},
        {"match": "Docs/**", "exclude": true},
        {"match": "Extra/**", "loose": true, "lowerCase": true}
    ]})",
                                   "bundles.json");
    ASSERT_TRUE(rules) << rules.Error();
    auto shared = rules->Place("Assets/UI/Shared/a.png");
    EXPECT_EQ(shared->target, "ui/shared.corvel3d");
    EXPECT_TRUE(shared->base);
    EXPECT_FALSE(shared->byDefault);
    auto all = rules->Place("Assets/UI/Shared2/a.png");
    EXPECT_EQ(all->target, "ui/all.corvel3d");
    EXPECT_FALSE(all->base);
    auto script = rules->Place("Lua/Main.lua");
    EXPECT_EQ(script->target, "lua.corvel3d");
    EXPECT_EQ(script->entryName, "Main.lua");
    EXPECT_TRUE(script->base);
    EXPECT_TRUE(script->byDefault) << "a rule that only marks leaves the placement to the defaults";
    EXPECT_EQ(rules->Place("Docs/readme.txt")->kind, PlacementKind::Excluded);
    // lowerCase covers the folder as well as the file name: Extra/Big.BIN becomes extra/big.bin.
    auto extra = rules->Place("Extra/Big.BIN");
    EXPECT_EQ(extra->kind, PlacementKind::Loose);
    EXPECT_EQ(extra->target, "extra/big.bin");
    EXPECT_EQ(rules->Place("Assets/Other/x.txt")->target, "assets/other.corvel3d") << "no rule: the default";
}

TEST(BuildRulesTest, ABadBuildFileIsRefusedNamingTheRuleAndTheProblem) {
    // Each row pairs a build file with text its error must contain, so a row can leave out the
    // prefix. Rules are numbered from 1. One row writes the "a" of a second "base" as an escape
    // and is still refused, so keys are compared after unescaping; the row with "x" twice shows
    // that repeated keys are caught inside nested values too.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "bundles.json: not valid JSON"},
        {"[]", "expected an object with \"rules\""},
        {R"({"rule": []})", "unknown key \"rule\""},
        {R"({"rules": {}})", "\"rules\" must be an array"},
        {R"({"rules": [{"bundle": "a"}]})", "rule 1: \"match\" is missing"},
        {R"({"rules": [{"match": "a/**", "bundle": "UI/Main"}]})",
         "rule 1: the bundle \"UI/Main\" is not lower case"},
        {R"({"rules": [{"match": "a/**", "bundle": "../up"}]})", "is not a relative path inside the release"},
        {R"({"rules": [{"match": "a/**", "bundle": "a|b"}]})",
         "holds a character that release lists cannot carry"},
        {R"({"rules": [{"match": "a/**"}, {"match": "b/**", "bundle": "b", "loose": true}]})",
         "rule 2: give at most one of \"bundle\", \"loose\" and \"exclude\""},
        {R"({"rules": [{"match": "a/**", "loose": false}]})", "\"loose\" takes only true"},
        {R"({"rules": [{"match": "a/**", "lowerCase": true}]})", "\"lowerCase\" goes with \"loose\" only"},
        {R"({"rules": [{"match": "a/**", "base": "yes"}]})", "\"base\" must be true or false"},
        {R"({"rules": [{"match": "a/**", "folder": "x"}]})", "rule 1: unknown key \"folder\""},
        {R"({"rules": [{"match": "a/**", "bundle": "a/"}]})", "the bundle \"a/\" names no bundle"},
        {R"({"rules": [{"match": "a/**", "bundle": ".corvel3d"}]})", "names no bundle"},
        {R"({"rules": [{"match": "a/**", "bundle": "ui/.cache"}]})",
         "the bundle \"ui/.cache\" has a part starting with \".\""},
        {R"({"rules": [], "rules": []})", "bundles.json: the key \"rules\" appears twice"},
        {R"({"rules": [{"match": "a/**"}, {"match": "b/**", "base": true, "b\u0061se": false}]})",
         "bundles.json: rule 2: the key \"base\" appears twice"},
        {R"({"rules": [{"match": "a/**", "bundle": {"x": 1, "x": 2}}]})",
         "rule 1: the key \"x\" appears twice"},
    };
    for (const auto& [json, message] : cases) {
        auto rules = BuildRules::Parse(json, "bundles.json");
        ASSERT_FALSE(rules) << json;
        EXPECT_THAT(rules.Error(), HasSubstr(message)) << json;
    }
}

TEST(AssetKindsTest, KindsAndResPathNamesComeFromTheFileName) {
    using Engine::BundleAssetKind;
    // Double suffixes such as .scene.json decide before the plain .json, which gives Text; a
    // suffix may be in upper case, as Ground.MAT.json shows.
    const std::pair<const char*, BundleAssetKind> kinds[] = {
        {"a/UIRoot.template.json", BundleAssetKind::ObjectTemplate},
        {"a/Town.scene.json", BundleAssetKind::Scene},
        {"a/Ground.MAT.json", BundleAssetKind::Material},
        {"a/rock.mesh.json", BundleAssetKind::Mesh},
        {"a/icon.png", BundleAssetKind::Texture},
        {"a/hit.wav", BundleAssetKind::AudioClip},
        {"a/font.ttf", BundleAssetKind::Font},
        {"a/font.otf", BundleAssetKind::Font},
        {"a/water.shader", BundleAssetKind::ShaderReference},
        {"a/data.json", BundleAssetKind::Text},
        {"a/Main.lua", BundleAssetKind::Text},
    };
    for (const auto& [path, kind] : kinds) EXPECT_EQ(AssetKindOf(path), kind) << path;
    // The path form is lowered in case, while the name form below keeps it; both lose the whole
    // double suffix.
    EXPECT_EQ(AssetPathOf("Assets/Resources/Windows/UIRoot.template.json"),
              "assets/resources/windows/uiroot");
    EXPECT_EQ(AssetNameOf("Assets/Resources/Windows/UIRoot.template.json"), "UIRoot");
    // The cut falls at the first dot of the file name, so Btn.9.png becomes btn, while the dot in
    // the folder A.b stays.
    EXPECT_EQ(AssetPathOf("Assets/A.b/Btn.9.png"), "assets/a.b/btn") << "only the file name is cut";
}

TEST(AssetKindsTest, AJsonAssetNestedAsDeepAsTheParserTakesGivesItsStrings) {
    // Far deeper than a walk that recursed per level could go on a thread's stack.
    constexpr std::size_t kDepth = 100'000;
    // One string sits at the top and one inside 100,000 nested arrays, so finding both shows that
    // the walk reached the bottom.
    const std::string document = R"({"top": "Assets/UI/a.png", "deep": )" + std::string(kDepth, '[') +
                                 R"({"sprite": "Assets/UI/b.png"})" + std::string(kDepth, ']') + "}";
    std::set<std::string> strings;
    ASSERT_TRUE(CheckAsset("Assets/UI/Deep.template.json", Engine::BundleAssetKind::ObjectTemplate, document,
                           &strings));
    // Only values are collected: the keys top, deep and sprite are absent.
    EXPECT_EQ(strings, (std::set<std::string>{"Assets/UI/a.png", "Assets/UI/b.png"}));
}

}  // namespace
}  // namespace Vela::App::Pack
