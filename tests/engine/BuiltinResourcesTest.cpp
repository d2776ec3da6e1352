/*
 * Checks how templates and texts are loaded by name from the package folder that the data path
 * points to. The tests write small template files into a temporary folder, set the data path and
 * load by a path without its extension. One test switches packages to see that cached templates do
 * not carry over; the other tries paths that must be refused and counts the errors logged.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/assets/BuiltinResources.h"
#include "engine/core/Log.h"

namespace Vela::Engine::Testing {
namespace {

class BuiltinResourcesTest : public EngineTest {
protected:
    static void WriteTemplate(const std::filesystem::path& package, const std::string& name) {
        std::filesystem::create_directories(package / "resources/Windows");
        std::ofstream(package / "resources/Windows/UIRoot.template.json") << R"({"name": ")" + name + R"("})";
    }
    Vela::Testing::TempFolder folder;
};

TEST_F(BuiltinResourcesTest, TemplatesAreCachedPerPackage) {
    WriteTemplate(folder / "a", "FromA");
    WriteTemplate(folder / "b", "FromB");
    Application::SetDataPath(folder / "a");
    auto first = BuiltinResources::LoadTemplate("Windows/UIRoot");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "FromA");
    EXPECT_EQ(BuiltinResources::LoadTemplate("Windows/UIRoot"), first) << "loaded once";

    Application::SetDataPath(folder / "b");
    // The path is the same as before, so a cache keyed by the path alone would hand back FromA
    // here.
    auto second = BuiltinResources::LoadTemplate("Windows/UIRoot");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name(), "FromB");
}

TEST_F(BuiltinResourcesTest, PathsThatLeaveTheFolderAreRefused) {
    // Each refused path names a real file, so only the refusal keeps it from loading.
    Application::SetDataPath(folder.Path());
    const auto resources = folder / "resources";
    std::filesystem::create_directories(resources / "a");
    // On Linux a backslash is an ordinary character in a file name, "a//b" would open a/b, and the
    // empty path plus its extension gives ".template.json".
    for (const auto& file : {folder / "secrets.template.json", resources / "Windows\\UIRoot.template.json",
                             resources / "a" / "b.template.json", resources / ".template.json"})
        std::ofstream(file) << R"({"name": "Leaked"})";
    std::ofstream(folder / "notes.txt") << "private";
    ASSERT_NE(BuiltinResources::LoadTemplate("a/b"), nullptr) << "the files are loadable by their safe paths";

    LogCapture capture;
    for (const char* path : {"../secrets", "/etc/passwd", "Windows\\UIRoot", "a//b", ""})
        EXPECT_EQ(BuiltinResources::LoadTemplate(path), nullptr) << path;
    // One error for each of the five paths; the capture began after the load of "a/b", so nothing
    // earlier is counted.
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 5u);
    EXPECT_FALSE(BuiltinResources::LoadText("../notes"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
