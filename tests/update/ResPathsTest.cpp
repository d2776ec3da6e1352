/*
 * Tests how one relative name becomes a package path, a sandbox path and a web URL, and which
 * relative names count as staying inside their root. The mapping test first sets process-wide
 * roots and settings, then compares the resulting strings. The check for relative paths reads no
 * such state and is driven by tables, the second one in its lenient and its canonical form.
 */
#include "engine/io/SafePath.h"
#include "update/ResPaths.h"

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "registry/AppConst.h"

namespace Vela::Scence::Launch {
namespace {

class ResPathsTest : public ::testing::Test {
protected:
    // Paths and settings are static and outlive a test, so they are put back here, where it also
    // happens after a failed assertion.
    void TearDown() override {
        Engine::Application::Reset();
        AppConst::UseSettings(AppSettings{});
    }
};

TEST_F(ResPathsTest, FilesLieAtEveryRootUnderTheSameRelativeName) {
    Engine::Application::SetDataPath("pkg\\data");
    Engine::Application::SetSandboxPath("/var/app/sandbox/");
    AppSettings settings;
    settings.webUrl = "http://127.0.0.1:8080/ABCDEFGHIJKLMNO/";
    AppConst::UseSettings(settings);

    // The backslash of the data path comes back as a slash, so "pkg\\data" yields
    // "pkg/data/streaming/...". The sandbox root already ends in a slash and gets no second one.
    EXPECT_EQ(ResPaths::InPackage("ui/main.corvel3d"), "pkg/data/streaming/ui/main.corvel3d");
    EXPECT_EQ(ResPaths::InSandbox("lua\\x.corvel3d"), "/var/app/sandbox/lua/x.corvel3d");
    EXPECT_EQ(ResPaths::InSandbox("ver.txt"), "/var/app/sandbox/ver.txt");
    // The URL percent-encodes the relative name: a blank, "#", "?", a quote, a backslash or
    // Chinese characters would otherwise cut the URL or make it invalid.
    EXPECT_EQ(ResPaths::WebUrl("ui/a b\\c.txt"),
              "http://127.0.0.1:8080/ABCDEFGHIJKLMNO/Android/assetbundles/ui/a%20b%5Cc.txt");
    EXPECT_EQ(ResPaths::WebUrl("ui/#1?x\"\xe5\x9b\xbe.png"),
              "http://127.0.0.1:8080/ABCDEFGHIJKLMNO/Android/assetbundles/ui/%231%3Fx%22%E5%9B%BE.png");
    // An empty name still gets the separator, so the result can serve as a prefix.
    EXPECT_EQ(ResPaths::Join("root", ""), "root/");
}

TEST_F(ResPathsTest, SafeRelativePathsStayInsideTheRoot) {
    // A ".." counts only as a whole segment, after either kind of slash: "a..b" and "..a" pass,
    // "a\\..\\b" does not. The last case gives its length because a plain literal would end at the
    // zero byte.
    const std::pair<std::string_view, bool> cases[] = {
        {"ui/main.corvel3d", true},
        {"a..b/c", true},
        {"./a", true},
        {"..a", true},
        {"", false},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a\\..\\b", false},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"C:/x", false},
        {"a/..", false},
        {std::string_view("a\0b", 3), false},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(Engine::IsSafeRelativePath(path), safe) << path;
}

// Paths as long as real ones, with the part that matters before, across and after each eight bytes,
// in both forms of the check.
TEST(RelativePathCheckTest, LongPathsAreCheckedInBothForms) {
    struct Case {
        std::string_view path;
        bool lenient, canonical;
    };
    // "assets/" is seven bytes, so the ".." after it fills bytes 7 and 8 and straddles the first
    // group of eight, while the one after "assetsX/" starts the second group. The zero bytes sit
    // at index 15, the end of a group, and at index 32, just after four whole ones.
    const Case cases[] = {
        {"assets/ui/panel12/item_12345.corvel3d", true, true},
        {"assets/ui/panel12/item...corvel3d", true, true},
        {"assets/../../item_12345.corvel3d", false, false},
        {"assets/ui/panel12/item_12345/..", false, false},
        {"assetsX/..\\panel12/item_1.corvel3d", false, false},
        {"assets/ui/panel12\\..\\..\\x.corvel3d", false, false},
        {"assets/ui/./panel12/item_1.corvel3d", true, false},
        {"assets/ui/panel12/item_1.corvel3d/.", true, false},
        {"assets/ui//panel12/item_1.corvel3d", true, false},
        {"assets/ui/panel12/item_1.corvel3d/", true, false},
        {"assets\\ui\\panel12\\item_1.corvel3d", true, false},
        {std::string_view("assets/ui/panel\0/item_1.corvel3d", 32), false, false},
        {std::string_view("assets/ui/panel12/item_1.corvel3\0", 33), false, false},
    };
    // Canonical is the stricter form: it also refuses ".", empty segments, a final slash and
    // backslashes, which the lenient form lets through.
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::IsSafeRelativePath(c.path), c.lenient) << c.path;
        EXPECT_EQ(Engine::IsSafeRelativePath(c.path, Engine::PathForm::Canonical), c.canonical) << c.path;
    }
}

}  // namespace
}  // namespace Vela::Scence::Launch
