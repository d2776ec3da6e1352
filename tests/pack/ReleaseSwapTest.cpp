// The trees of a release are replaced all together or not at all: a swap that fails half-way
// puts every tree back where it was.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TempFolder.h"
#include "app/pack/ReleaseSwap.h"
#include "engine/io/FileIO.h"

namespace Vela::App::Pack {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ReleaseSwapTest : public ::testing::Test {
protected:
    void Put(const std::string& relative, const std::string& content) const {
        const fs::path file = folder / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // Every folder and file under the temporary folder, files with their bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
            const std::string path = fs::relative(entry.path(), folder.Path()).generic_string();
            tree[path] =
                entry.is_directory() ? "<folder>" : Engine::ReadFile(entry.path()).ValueOr("<unreadable>");
        }
        return tree;
    }

    Vela::Testing::TempFolder folder;
};

TEST_F(ReleaseSwapTest, EveryTreeIsReplacedAndTheOldOnesWaitAside) {
    Put("out/server/CODE/ver.txt", "1");
    Put("staging/server/CODE/ver.txt", "2");
    Put("staging/package/ver.txt", "2");
    ASSERT_TRUE(
        SwapIntoPlace({{folder / "staging/server/CODE", folder / "out/server/CODE", folder / "old-server"},
                       {folder / "staging/package", folder / "out/package", folder / "old-package"}}));
    const std::map<std::string, std::string> expected{
        {"old-server", "<folder>"},      {"old-server/ver.txt", "1"},      {"out", "<folder>"},
        {"out/package", "<folder>"},     {"out/package/ver.txt", "2"},     {"out/server", "<folder>"},
        {"out/server/CODE", "<folder>"}, {"out/server/CODE/ver.txt", "2"}, {"staging", "<folder>"},
        {"staging/server", "<folder>"},
    };
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(ReleaseSwapTest, AFailedStepPutsEveryTreeBack) {
    struct Case {
        const char* label;
        std::string secondBuilt;  // relative to the temporary folder
        std::string secondAside;
        std::string message;
    };
    const Case cases[] = {
        {"the second new tree cannot be moved in", "staging/missing", "old-package",
         "cannot move the release to"},
        {"the second old tree cannot be moved aside", "staging/package", "no-such-folder/old-package",
         "cannot move the old"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder.Path());
        fs::create_directories(folder.Path());
        Put("out/server/CODE/ver.txt", "old server");
        Put("out/package/ver.txt", "old package");
        Put("staging/server/CODE/ver.txt", "new server");
        Put("staging/package/ver.txt", "new package");
        // A channel released for the first time: its folders are made for the move, and removed again.
        Put("staging/server/NEW/ver.txt", "new channel");
        const auto before = Snapshot();
        auto swapped = SwapIntoPlace(
            {{folder / "staging/server/NEW", folder / "out/fresh/server/NEW", folder / "old-new"},
             {folder / "staging/server/CODE", folder / "out/server/CODE", folder / "old-server"},
             {folder / c.secondBuilt, folder / "out/package", folder / c.secondAside}});
        ASSERT_FALSE(swapped) << c.label;
        EXPECT_THAT(swapped.Error(), HasSubstr(c.message)) << c.label;
        EXPECT_THAT(swapped.Error(), HasSubstr("out/package")) << c.label;
        EXPECT_THAT(swapped.Error(), ::testing::Not(HasSubstr("undoing"))) << c.label;
        EXPECT_EQ(Snapshot(), before) << c.label;
        EXPECT_EQ(Engine::ReadFile(folder / "out/server/CODE/ver.txt").ValueOr(""), "old server") << c.label;
    }
}

}  // namespace
}  // namespace Vela::App::Pack
