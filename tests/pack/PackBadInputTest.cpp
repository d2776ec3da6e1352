// Bad input of every kind gives one clear error, echoes outside names escaped, and leaves nothing
// in OUT that looks like a release: no ver.txt anywhere, no staging folder, and an earlier
// release untouched.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "PackFixture.h"

namespace Vela::App::Pack::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each table case starts from the same small valid source, spoils one part of the tree or the
// options, and hands the result to PackRelease. The returned error must hold the case's text and
// no raw control bytes, and the tree under OUT is then walked for traces of a release. Two further
// tests cover what the table can't: a failure on top of an earlier good release, and a file the
// process has no permission to read. The cases share the fixture's folders, so the loop wipes them
// before writing the source again.
class PackBadInputTest : public PackTest {
protected:
    // A small valid source the cases then spoil.
    void PutValidSource() const {
        Put(kUpdateSceneFile, kUpdateScene);
        Put("Lua/Main.lua", "print('main')\n");
        Put("Assets/UI/Main.template.json", R"({"name": "Main"})");
        Put("Assets/UI/icon.png", SmallPng());
        Put("config/notice.txt", "hello\n");
    }

    // Every path under OUT, for the messages.
    std::string Listing() const {
        // A missing OUT gives an empty text instead of the exception the iterator would throw, so
        // a failure message can always ask for the listing before anything was written.
        std::string text;
        if (fs::exists(out))
            for (const auto& entry : fs::recursive_directory_iterator(out))
                text += entry.path().string() + "\n";
        return text;
    }

    void ExpectNoReleaseLeft(const std::string& label) const {
        // No OUT folder means nothing was left, and the iterator below would throw on a missing
        // path or a plain file.
        if (!fs::exists(out) || !fs::is_directory(out)) return;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            // The walk is recursive because ver.txt belongs deep in the tree, at
            // server/<channel>/Android/assetbundles, and a partly written release could hold it
            // there.
            EXPECT_NE(entry.path().filename(), "ver.txt") << label << ": a complete-looking release\n"
                                                          << Listing();
            // Matched as part of the name, so a staging folder is found whatever stands before or
            // after this marker.
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".tmp-pack-"))) << label;
        }
    }
};

TEST_F(PackBadInputTest, EachCaseGivesItsErrorAndLeavesNoRelease) {
    struct Case {
        const char* label;
        // Receives the fixture and the options by reference, so a case can change the source tree,
        // the options or both before the pack runs.
        std::function<void(PackBadInputTest&, PackOptions&)> spoil;
        // Only a part of the expected error: the check is a substring match, so paths that vary
        // with the temporary folder can stay out of the table.
        std::string message;
    };
    const Case cases[] = {
        {"missing source", [](auto& t, auto& o) { o.source = t.folder / "nowhere"; }, "does not exist"},
        {"source is a file",
         [](auto& t, auto& o) {
             // The stream is a temporary, closed at the end of the statement, so the byte is on
             // file before the packer looks at the path.
             std::ofstream(t.folder / "file") << "x";
             o.source = t.folder / "file";
         },
         "is a file, not a folder"},
        {"empty source",
         [](auto& t, auto& o) {
             // A folder holding only another folder still counts as empty: files are what the
             // packer looks for.
             fs::create_directories(t.folder / "empty/sub");
             o.source = t.folder / "empty";
         },
         "holds no file to pack"},
        {"out is a file",
         [](auto& t, auto& o) {
             std::ofstream(t.folder / "out-file") << "x";
             // Moves OUT away from the fixture's own folder, so the check for leftovers at the end
             // of the loop is skipped for this case.
             o.out = t.folder / "out-file";
         },
         "is a file, not a folder"},
        {"a file where the server release goes",
         [](auto&, auto& o) {
             // The blocking file is named after the channel in the options, so it stands exactly
             // where that channel's folder has to go.
             fs::create_directories(o.out / "server");
             std::ofstream(o.out / "server" / o.channel) << "mine";
         },
         "is a file where a release folder belongs"},
        {"a file where the package goes",
         [](auto&, auto& o) {
             // Only the package's place is blocked here. The check for leftovers still runs, so a
             // server half finished before the packer noticed would fail the case by its ver.txt.
             fs::create_directories(o.out);
             std::ofstream(o.out / "package") << "mine";
         },
         "is a file where a release folder belongs"},
        {"out inside source", [](auto& t, auto& o) { o.out = t.source / "release"; },
         "lies inside the source folder"},
        {"link leaving source",
         [](auto& t, auto&) {
             // The target lies next to the source folder, not in it. Following the link would put
             // a file from elsewhere into the release.
             std::ofstream(t.folder / "outside.txt") << "secret";
             fs::create_symlink(t.folder / "outside.txt", t.source / "Assets/UI/leak.txt");
         },
         "the link \"Assets/UI/leak.txt\" leaves the source folder"},
        {"dangling link",
         [](auto& t, auto&) { fs::create_symlink(t.source / "gone.txt", t.source / "Assets/UI/gone.txt"); },
         "points nowhere"},
        {"link to a folder",
         [](auto& t, auto&) {
             // The target is inside the source, so this link is refused for leading to a folder
             // and not for leaving the source.
             fs::create_directory_symlink(t.source / "config", t.source / "Assets/UI/cfg");
         },
         "points to a folder"},
        {"pipe", [](auto& t, auto&) { ASSERT_EQ(::mkfifo((t.source / "Assets/UI/pipe").c_str(), 0600), 0); },
         "\"Assets/UI/pipe\" is not a regular file"},
        {"bar in a name", [](auto& t, auto&) { t.Put("Assets/UI/a|b.txt", "x"); },
         "\"Assets/UI/a|b.txt\" cannot be released"},
        {"line feed in a name", [](auto& t, auto&) { t.Put("Assets/UI/a\nb.txt", "x"); },
         "\"Assets/UI/a\\nb.txt\""},
        {"control character in a folder name", [](auto& t, auto&) { t.Put("Assets/U\x1b[2J/a.txt", "x"); },
         "\"Assets/U\\x1b[2J\""},
        {"invalid UTF-8", [](auto& t, auto&) { t.Put("Assets/UI/\xff.txt", "x"); },
         "\"Assets/UI/\\xff.txt\""},
        {"backslash", [](auto& t, auto&) { t.Put("Assets/UI/a\\b.txt", "x"); }, "cannot be released"},
        {"bad PNG in a bundle", [](auto& t, auto&) { t.Put("Assets/UI/broken.png", "not a png"); },
         "file \"Assets/UI/broken.png\" is not a PNG image that decodes"},
        {"bad loose PNG",
         [](auto& t, auto&) { t.Put("Assets/art/ui/img/icon.png", std::string("\x89PNG\r\n\x1a\n", 8)); },
         "file \"Assets/art/ui/img/icon.png\" is not a PNG image"},
        {"bad JSON", [](auto& t, auto&) { t.Put("Assets/UI/Bad.template.json", R"({"name": )"); },
         "file \"Assets/UI/Bad.template.json\" is not valid JSON"},
        {"bad built-in JSON", [](auto& t, auto&) { t.Put("Builtin/scenes/Boot.scene.json", "{"); },
         "file \"Builtin/scenes/Boot.scene.json\" is not valid JSON"},
        {"bad WAV", [](auto& t, auto&) { t.Put("Assets/Audio/hit.wav", "RIFF....AVI "); },
         "is not a WAV file"},
        {"bad build file", [](auto& t, auto&) { t.Put("bundles.json", R"({"rules": [{"match": 3}]})"); },
         "bundles.json: rule 1: \"match\" must be a pattern"},
        {"file at the root", [](auto& t, auto&) { t.Put("notes.txt", "x"); },
         "\"notes.txt\" lies at the source root"},
        {"two loose files on one path",
         [](auto& t, auto&) {
             // The names differ in case only and meet once the release path is lower-cased. The
             // case needs a file system that tells Icon.png from icon.png; elsewhere the second
             // write would replace the first file.
             t.Put("Assets/art/ui/img/Icon.png", SmallPng());
             t.Put("Assets/art/ui/img/icon.png", SmallPng());
         },
         "would both be released as \"assets/art/ui/img/icon.png\""},
        {"a name the release keeps",
         [](auto& t, auto&) {
             // The rule gives the file a place in the release; a root file without one gets the
             // error of the notes.txt case instead of reaching the check of reserved names.
             t.Put("bundles.json", R"({"rules": [{"match": "resPath.txt", "loose": true}]})");
             t.Put("resPath.txt", "x");
         },
         "a name the release keeps for its own file"},
        {"scene and other asset in one bundle",
         [](auto& t, auto&) {
             // The pattern also takes in Main.template.json and icon.png from the valid source, so
             // the added scene shares the bundle "all" with them.
             t.Put("bundles.json", R"({"rules": [{"match": "Assets/**", "bundle": "all"}]})");
             t.Put("Assets/Level/Town.scene.json", R"({"objects": []})");
         },
         "a bundle with a scene holds only scenes"},
        {"a scene and the folder of its name in one bundle by default",
         [](auto& t, auto&) {
             // The scene's default bundle is its path without .scene.json, and the picture's is
             // its folder. Lower-cased, both become assets/levels/town, which would mix a scene
             // with another asset.
             t.Put("Assets/Levels/Town.scene.json", R"({"objects": []})");
             t.Put("Assets/Levels/Town/house.png", SmallPng());
         },
         "the scene \"Assets/Levels/Town.scene.json\" and the file \"Assets/Levels/Town/house.png\" both go "
         "to the bundle \"assets/levels/town.corvel3d\" by default"},
        {"two assets on one resPath key", [](auto& t, auto&) { t.Put("Assets/UI/Main.txt", "x"); },
         "would share the asset path \"assets/ui/main\""},
        {"two assets of one bundle with one asset name",
         [](auto& t, auto&) {
             // By default the folders a and b get a bundle each. The rule joins them, and since an
             // asset name drops the folder and .template.json, both files become "Panel".
             t.Put("bundles.json",
                   R"({"rules": [{"match": "Assets/ui/common/**", "bundle": "assets/ui/common"}]})");
             t.Put("Assets/ui/common/a/Panel.template.json", R"({"name": "a"})");
             t.Put("Assets/ui/common/b/Panel.template.json", R"({"name": "b"})");
         },
         "the assets \"Assets/ui/common/a/Panel.template.json\" and "
         "\"Assets/ui/common/b/Panel.template.json\" of the bundle \"assets/ui/common.corvel3d\" would share "
         "the asset name \"Panel\""},
        {"two assets of one bundle with asset names that differ in case only",
         [](auto& t, auto&) {
             t.Put("bundles.json", R"({"rules": [{"match": "Assets/ui/**", "bundle": "ui"}]})");
             t.Put("Assets/ui/a/Panel.template.json", R"({"name": "a"})");
             t.Put("Assets/ui/b/panel.template.json", R"({"name": "b"})");
         },
         "would share the asset names \"Panel\" and \"panel\" (the same, case ignored)"},
        {"a key repeated in a rule",
         [](auto& t, auto&) {
             t.Put("bundles.json", R"({"rules":[{"match":"Docs/**","match":"Nope/**","exclude":true}]})");
             t.Put("Docs/secret.txt", "not for release");
         },
         "bundles.json: rule 1: the key \"match\" appears twice"},
        {"an empty bundle name",
         [](auto& t, auto&) {
             t.Put("bundles.json", R"({"rules": [{"match": "Assets/**", "bundle": ""}]})");
         },
         "bundles.json: rule 1: the bundle \"\" is empty"},
        {"every file excluded",
         [](auto& t, auto&) { t.Put("bundles.json", R"({"rules": [{"match": "**", "exclude": true}]})"); },
         "holds no file to pack once the rules of bundles.json are applied"},
        {"nothing but bundles.json",
         [](auto& t, auto&) {
             // Put creates the source folder again, now with the build file alone. That file
             // doesn't count as something to pack.
             fs::remove_all(t.source);
             t.Put("bundles.json", R"({"rules": []})");
         },
         "holds no file to pack once the rules of bundles.json are applied"},
        {"a cycle between bundles",
         [](auto& t, auto&) {
             // Each template's text is the other's path, which makes a dependency both ways
             // between their bundles. The error repeats the first bundle at the end to close the
             // circle.
             t.Put("Assets/A/a.template.json", Uses("a", "Assets/B/b.template.json"));
             t.Put("Assets/B/b.template.json", Uses("b", "Assets/A/a.template.json"));
         },
         "cycle: assets/a.corvel3d -> assets/b.corvel3d -> assets/a.corvel3d"},
        {"empty version", [](auto&, auto& o) { o.version = ""; }, "the version is empty"},
        {"version without a digit", [](auto&, auto& o) { o.version = "beta"; }, "holds no digit"},
        {"version with a bar", [](auto&, auto& o) { o.version = "1.0|2"; }, "may not hold \"|\""},
        {"version with a line feed", [](auto&, auto& o) { o.version = "1.0\n"; }, "\"1.0\\n\" may not hold"},
        {"bad channel", [](auto&, auto& o) { o.channel = "demochannel0001"; },
         "must be 15 upper-case letters"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case planted, such as links, pipes and blocking files, so that
        // a case fails for its own reason only. Removing a link leaves its target alone.
        fs::remove_all(source);
        fs::remove_all(out);
        fs::remove_all(folder / "empty");
        PutValidSource();
        // Built before the case spoils anything, so what the case sets in the options is what the
        // packer gets.
        PackOptions options = Options(out);
        c.spoil(*this, options);
        auto packed = PackRelease(options);
        ASSERT_FALSE(packed) << c.label << "\n" << Listing();
        EXPECT_THAT(packed.Error(), HasSubstr(c.message)) << c.label;
        // These are the raw bytes the cases put into names and the version. A name with a line
        // feed must appear with a backslash and an n, keeping the error on one line and the
        // terminal unaffected.
        EXPECT_EQ(packed.Error().find_first_of("\n\x1b\xff"), std::string::npos)
            << c.label << ": raw bytes in " << packed.Error();
        // The check walks the fixture's OUT, so it would say nothing about a case that sent the
        // release elsewhere.
        if (options.out == out) ExpectNoReleaseLeft(c.label);
    }
}

TEST_F(PackBadInputTest, AFailedPackLeavesTheEarlierReleaseAsItWas) {
    PutValidSource();
    ASSERT_TRUE(PackRelease(Options(out)));
    // Holds each file's path and bytes, so an added, missing or altered file makes the comparison
    // below fail.
    const auto before = TreeOf(out);
    Put("Assets/UI/Main.template.json", "{broken");
    PackOptions options = Options(out);
    // With the old number, a ver.txt rewritten by the failed pack would have the same bytes and go
    // unnoticed.
    options.version = "1.0.0.2";
    ASSERT_FALSE(PackRelease(options));
    EXPECT_TRUE(TreeOf(out) == before) << Listing();
}

TEST_F(PackBadInputTest, AnUnreadableFileIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    PutValidSource();
    ::chmod((source / "Assets/UI/Main.template.json").c_str(), 0);
    // Without permissions the file is still listed in its folder; only opening it fails, and that
    // error has to carry the name.
    auto packed = PackRelease(Options(out));
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.Error(), HasSubstr("Main.template.json"));
    ExpectNoReleaseLeft("unreadable");
}

}  // namespace
}  // namespace Vela::App::Pack::Testing
